#include "core/imaging/png_decoder.h"

#include "core/imaging/image_limits.h"
#include "core/imaging/image_pipeline.h"

#include <spng.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace zorvek::imaging {

namespace {

// Bounds for what ancillary chunks (text, ICC, EXIF) may make the decoder hold.
constexpr std::size_t kMaxChunkBytes = 16u << 20;
constexpr std::size_t kMaxCachedChunkBytes = 64u << 20;
// An EXIF block must fit one APP1 segment of the re-encoded JPEG.
constexpr std::size_t kMaxApp1Payload = 65533;

// In place, from RGBA to RGB over white; pixel x's three outputs never reach byte 4(x+1).
void compositeOnWhite(std::uint8_t* row, std::size_t width) {
    for (std::size_t x = 0; x < width; ++x) {
        const std::uint8_t* in = row + 4 * x;
        const unsigned alpha = in[3];
        const unsigned white = 255 * (255 - alpha) + 127;
        std::uint8_t* out = row + 3 * x;
        out[0] = static_cast<std::uint8_t>((in[0] * alpha + white) / 255);
        out[1] = static_cast<std::uint8_t>((in[1] * alpha + white) / 255);
        out[2] = static_cast<std::uint8_t>((in[2] * alpha + white) / 255);
    }
}

} // namespace

void PngDecoder::ContextDeleter::operator()(spng_ctx* context) const {
    spng_ctx_free(context);
}

PngDecoder::PngDecoder(const std::uint8_t* data, std::size_t size)
    : m_context(spng_ctx_new(0)) {
    if (!m_context)
        throw ImagingError("PNG: out of memory");
    spng_ctx* context = m_context.get();
    check(spng_set_crc_action(context, SPNG_CRC_ERROR, SPNG_CRC_DISCARD));
    check(spng_set_chunk_limits(context, kMaxChunkBytes, kMaxCachedChunkBytes));
    // The real bound is checked by the caller against the pixel count; this one only keeps
    // libspng's own arithmetic far from overflow.
    check(spng_set_image_limits(context, kMaxEdge + 1u, kMaxEdge + 1u));
    check(spng_set_png_buffer(context, data, size));
    spng_ihdr header{};
    check(spng_get_ihdr(context, &header));
    // A header beyond the limits above is refused by libspng, so both fit an int.
    m_width = static_cast<int>(header.width);
    m_height = static_cast<int>(header.height);
    m_interlaced = header.interlace_method != 0;
    spng_trns transparency{};
    m_alpha = header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
              header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ||
              spng_get_trns(context, &transparency) == 0;
}

PngDecoder::~PngDecoder() = default;

void PngDecoder::check(int code) const {
    if (code != 0)
        throw ImagingError(std::string("PNG: ") + spng_strerror(code));
}

PixelSize PngDecoder::size() const {
    return {m_width, m_height};
}

std::vector<std::uint8_t> PngDecoder::exifBlock() {
    spng_exif exif{};
    if (spng_get_exif(m_context.get(), &exif) != 0 || exif.length == 0 ||
        exif.length + 6 > kMaxApp1Payload)
        return {};
    std::vector<std::uint8_t> block{'E', 'x', 'i', 'f', 0, 0};
    const auto* tiff = reinterpret_cast<const std::uint8_t*>(exif.data);
    block.insert(block.end(), tiff, tiff + exif.length);
    return block;
}

std::vector<std::uint8_t> PngDecoder::iccProfile() {
    spng_iccp icc{};
    if (spng_get_iccp(m_context.get(), &icc) != 0)
        return {};
    const auto* profile = reinterpret_cast<const std::uint8_t*>(icc.profile);
    return {profile, profile + icc.profile_len};
}

void PngDecoder::start(PixelSize) {
    const int format = m_alpha ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8;
    if (!m_interlaced) {
        check(spng_decode_image(m_context.get(), nullptr, 0, format,
                                SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE));
        return;
    }
    std::size_t bytes = 0;
    check(spng_decoded_image_size(m_context.get(), format, &bytes));
    m_whole = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
    check(spng_decode_image(m_context.get(), m_whole.get(), bytes, format, SPNG_DECODE_TRNS));
}

std::size_t PngDecoder::workingRowBytes() const {
    return static_cast<std::size_t>(m_width) * (m_alpha ? 4u : 3u);
}

int PngDecoder::readRows(std::uint8_t* buffer, std::size_t stride, int maxRows) {
    const int wanted = std::min(maxRows, m_height - m_row);
    const std::size_t rowBytes = workingRowBytes();
    for (int i = 0; i < wanted; ++i) {
        std::uint8_t* row = buffer + static_cast<std::size_t>(i) * stride;
        if (m_whole) {
            std::memcpy(row, m_whole.get() + static_cast<std::size_t>(m_row + i) * rowBytes,
                        rowBytes);
        } else {
            // The call that decodes the last row already answers "end of image".
            const int code = spng_decode_row(m_context.get(), row, rowBytes);
            if (code == SPNG_EOI && m_row + i != m_height - 1)
                throw ImagingError("PNG: the image data ends before the last row");
            if (code != SPNG_EOI)
                check(code);
        }
        if (m_alpha)
            compositeOnWhite(row, static_cast<std::size_t>(m_width));
    }
    m_row += wanted;
    // The last image chunk's CRC is only checked when the chunk after it is read.
    if (m_row == m_height && !m_whole)
        check(spng_decode_chunks(m_context.get()));
    return wanted;
}

} // namespace zorvek::imaging
