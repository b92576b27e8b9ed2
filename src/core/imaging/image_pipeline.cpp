#include "core/imaging/image_pipeline.h"

#include "core/imaging/exif_orientation.h"
#include "core/imaging/image_format.h"
#include "core/imaging/image_limits.h"
#include "core/imaging/jpeg_decoder.h"
#include "core/imaging/jpeg_encoder.h"
#include "core/imaging/orientation.h"
#include "core/imaging/oriented_sampler.h"
#include "core/imaging/pixel_buffer.h"
#include "core/imaging/png_decoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zorvek {

using namespace imaging;

namespace {

constexpr int kUploadQuality = 92;
constexpr int kThumbnailQuality = 80;
// Rows decoded per call: enough to keep libjpeg's per-call overhead negligible, few enough that
// the strip of even the widest allowed image stays a few megabytes.
constexpr int kStripRows = 16;
// Buffers above this are released after the photo that needed them.
constexpr std::size_t kKeptBufferBytes = std::size_t{64} << 20;

std::unique_ptr<RowDecoder> openDecoder(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const auto size = static_cast<std::size_t>(bytes.size());
    switch (detectImageFormat(data, size)) {
    case ImageFormat::jpeg:
        return std::make_unique<JpegDecoder>(data, size);
    case ImageFormat::png:
        return std::make_unique<PngDecoder>(data, size);
    case ImageFormat::unknown:
        break;
    }
    return nullptr;
}

void refuseOversized(PixelSize size) {
    if (size.width <= 0 || size.height <= 0)
        throw ImagingError("the image has no pixels");
    if (exceedsDecodeLimits(size.width, size.height))
        throw ImagingError("the image is " + std::to_string(size.width) + "x" +
                           std::to_string(size.height) + " pixels, more than the " +
                           std::to_string(kMaxPixels / 1'000'000) + " megapixels (or an edge of " +
                           std::to_string(kMaxEdge) + ") that are decoded");
}

// A profile describes one colour space; it only travels with pixels of that space (a CMYK
// photo's profile would mislabel the RGB result, a grey PNG's profile the RGB rows).
bool profileFits(const std::vector<std::uint8_t>& profile, int channels) {
    constexpr std::size_t kHeaderSize = 128;
    constexpr std::size_t kColourSpaceAt = 16;
    if (profile.size() < kHeaderSize)
        return false;
    const char* space = channels == 1 ? "GRAY" : "RGB ";
    return std::memcmp(profile.data() + kColourSpaceAt, space, 4) == 0;
}

} // namespace

struct ImagePipeline::Buffers {
    PixelBuffer strip;
    PixelBuffer image;
    OrientedSampler sampler;

    struct Rendered {
        const std::uint8_t* pixels;
        int channels;
    };

    // Decodes the stored rows and samples them into the upright `target` image.
    Rendered render(RowDecoder& decoder, int orientation, PixelSize target, PixelSize atLeast) {
        decoder.start(atLeast);
        const PixelSize source = decoder.outputSize();
        const int channels = decoder.channels();
        sampler.prepare(source, orientation, target, channels);
        std::uint8_t* pixels = image.ensure(static_cast<std::size_t>(target.width) *
                                            static_cast<std::size_t>(target.height) *
                                            static_cast<std::size_t>(channels));
        const std::size_t stride = decoder.workingRowBytes();
        std::uint8_t* rows = strip.ensure(stride * kStripRows);
        int row = 0;
        while (row < source.height) {
            const int got =
                decoder.readRows(rows, stride, std::min(kStripRows, source.height - row));
            if (got <= 0)
                throw ImagingError("the decoder stopped before the last row");
            for (int i = 0; i < got; ++i, ++row)
                sampler.takeRow(row, rows + static_cast<std::size_t>(i) * stride, pixels);
        }
        if (!sampler.complete())
            throw ImagingError("the decoder delivered fewer rows than its header announced");
        return {pixels, channels};
    }

    void trim() {
        strip.trim(kKeptBufferBytes);
        image.trim(kKeptBufferBytes);
    }

    // Trims on every way out of a photo, failures included.
    struct TrimOnExit {
        Buffers& buffers;
        explicit TrimOnExit(Buffers& b)
            : buffers(b) {}
        TrimOnExit(const TrimOnExit&) = delete;
        TrimOnExit& operator=(const TrimOnExit&) = delete;
        ~TrimOnExit() { buffers.trim(); }
    };
};

ImagePipeline::ImagePipeline()
    : m_buffers(std::make_unique<Buffers>()) {}

ImagePipeline::~ImagePipeline() = default;

void ImagePipeline::resizeForUpload(const QByteArray& bytes, int limit, UploadResizeSteps& steps) {
    if (limit < 1)
        throw std::invalid_argument("resizeForUpload: the limit must be at least one pixel");
    steps = UploadResizeSteps{};
    const std::unique_ptr<RowDecoder> decoder = openDecoder(bytes);
    if (!decoder)
        return;
    const PixelSize stored = decoder->size();
    refuseOversized(stored);
    steps.decodable = true;
    steps.width = stored.width;
    steps.height = stored.height;

    if (stored.width <= limit && stored.height <= limit) {
        steps.withinLimit = true;
        return;
    }

    std::vector<std::uint8_t> exif = decoder->exifBlock();
    const std::optional<int> tag = readExifOrientation(exif);
    steps.hadOrientation = tag && *tag != 1;
    const int orientation = steps.hadOrientation ? *tag : 1;
    // The pixels are turned, so the carried-over block must say so; a block whose Orientation
    // cannot be rewritten is left out rather than having viewers turn the picture twice.
    if (steps.hadOrientation && !resetExifOrientation(exif))
        exif.clear();
    std::vector<std::uint8_t> icc = decoder->iccProfile();

    const PixelSize target = uploadSize(uprightSize(stored, orientation), limit);
    const Buffers::TrimOnExit trim{*m_buffers};
    const Buffers::Rendered image = m_buffers->render(*decoder, orientation, target, {});
    steps.newWidth = target.width;
    steps.newHeight = target.height;

    if (!profileFits(icc, image.channels))
        icc.clear();
    steps.jpeg = encodeJpeg(image.pixels, target, image.channels, kUploadQuality,
                            {.exifBlock = exif, .iccProfile = icc});
}

std::optional<QByteArray> ImagePipeline::makeThumbnail(const QByteArray& bytes, int maxEdge) {
    if (maxEdge < 1)
        throw std::invalid_argument("makeThumbnail: the edge must be at least one pixel");
    const std::unique_ptr<RowDecoder> decoder = openDecoder(bytes);
    if (!decoder)
        return std::nullopt;
    const PixelSize stored = decoder->size();
    refuseOversized(stored);

    const int orientation = readExifOrientation(decoder->exifBlock()).value_or(1);
    const PixelSize target = thumbnailSize(uprightSize(stored, orientation), maxEdge);
    // The decoder may scale down while decoding as long as its rows still cover the target.
    const PixelSize atLeast = uprightSize(target, orientation);
    const Buffers::TrimOnExit trim{*m_buffers};
    const Buffers::Rendered image = m_buffers->render(*decoder, orientation, target, atLeast);
    return encodeJpeg(image.pixels, target, image.channels, kThumbnailQuality);
}

} // namespace zorvek
