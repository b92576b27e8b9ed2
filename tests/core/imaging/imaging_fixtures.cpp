/*
 * Builds the images and metadata the imaging tests feed to the pipeline, and reads back what it
 * produces. Four-colour upright images are turned or mirrored into the form a camera stores for an
 * EXIF orientation. They are then encoded through libjpeg or libspng, with optional EXIF and ICC
 * blocks assembled here byte by byte. On the way back, JPEG header segments are walked directly,
 * EXIF is parsed with libexif, and decoded pixels are sampled with a per-channel tolerance.
 */
#include "imaging_fixtures.h"

#include <QTransform>

#include <jpeglib.h>
#include <libexif/exif-data.h>
#include <spng.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

namespace zorvek::imaging::testing {

QImage quadrants(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    const int halfWidth = width / 2;
    const int halfHeight = height / 2;
    // Each row is one of two prebuilt byte templates, left colour then right. With odd sizes the
    // extra column and row go right and down, so width 5 gives 2 left and 3 right pixels.
    const auto rowOf = [&](const QColor& left, const QColor& right) {
        std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
        for (int x = 0; x < width; ++x) {
            const QColor& c = x < halfWidth ? left : right;
            row[static_cast<std::size_t>(x) * 3] = static_cast<std::uint8_t>(c.red());
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<std::uint8_t>(c.green());
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<std::uint8_t>(c.blue());
        }
        return row;
    };
    const auto top = rowOf(kTopLeft, kTopRight);
    const auto bottom = rowOf(kBottomLeft, kBottomRight);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), (y < halfHeight ? top : bottom).data(), top.size());
    return image;
}

// Returns the pixels a camera stores for this EXIF orientation, the inverse of what a viewer
// applies, so honouring the tag gives back the upright image. Orientation 6 means the viewer turns
// clockwise, so the stored image is turned counter-clockwise, and an upright 64 x 48 is stored as
// 48 x 64. Values outside 2 to 8 store it unchanged.
QImage storedFor(const QImage& upright, int orientation) {
    const auto clockwise = [](const QImage& image) {
        return image.transformed(QTransform().rotate(90));
    };
    const auto counterClockwise = [](const QImage& image) {
        return image.transformed(QTransform().rotate(-90));
    };
    QImage stored;
    switch (orientation) {
    case 2:
        stored = upright.mirrored(true, false);
        break;
    case 3:
        stored = upright.mirrored(true, true);
        break;
    case 4:
        stored = upright.mirrored(false, true);
        break;
    case 5:
        stored = clockwise(upright).mirrored(true, false);
        break;
    case 6:
        stored = counterClockwise(upright);
        break;
    case 7:
        stored = counterClockwise(upright).mirrored(true, false);
        break;
    case 8:
        stored = clockwise(upright);
        break;
    default:
        stored = upright;
        break;
    }
    // Normalised to RGB888 because transformed and mirrored may return a different format.
    return stored.convertToFormat(QImage::Format_RGB888);
}

namespace {

// Owns a libjpeg compressor that writes into a memory buffer managed by libjpeg; the destructor
// releases both. Use follows a fixed order: construct, fill info, jpeg_set_defaults,
// jpeg_start_compress, writeMetadata, then finish, which copies the bytes out before the object
// dies. Copying is deleted so the buffer pointer has a single owner.
struct Compressor {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;

    Compressor() {
        info.err = jpeg_std_error(&error);
        jpeg_create_compress(&info);
        jpeg_mem_dest(&info, &buffer, &size);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
    ~Compressor() {
        jpeg_destroy_compress(&info);
        std::free(buffer);
    }

    // Markers must go after jpeg_start_compress, which has already emitted the JFIF APP0, and
    // before any scanline, giving JFIF, EXIF, ICC in the output. The EXIF bytes include their Exif
    // identifier, and jpeg_write_icc_profile splits a large profile across numbered APP2 chunks.
    void writeMetadata(const Bytes& exif, const Bytes& icc) {
        if (!exif.empty())
            jpeg_write_marker(&info, JPEG_APP0 + 1, exif.data(),
                              static_cast<unsigned>(exif.size()));
        if (!icc.empty())
            jpeg_write_icc_profile(&info, icc.data(), static_cast<unsigned>(icc.size()));
    }

    QByteArray finish(const std::vector<std::uint8_t>& pixels, std::size_t rowBytes) {
        while (info.next_scanline < info.image_height) {
            // const_cast only because JSAMPROW is non-const; the rows sit rowBytes apart in
            // pixels.
            auto* row = const_cast<JSAMPROW>(pixels.data() + info.next_scanline * rowBytes);
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        // Copies out of the libjpeg buffer, which the destructor frees.
        return QByteArray(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    }
};

// Writes a 16-bit value in the byte order chosen by big.
void put16(Bytes& out, std::size_t at, unsigned value, bool big) {
    out[at] = static_cast<std::uint8_t>(big ? value >> 8 : value & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>(big ? value & 0xFF : value >> 8);
}

void put32(Bytes& out, std::size_t at, std::uint32_t value, bool big) {
    // The high half goes first when big and second otherwise, so 8 written little endian becomes
    // 08 00 00 00.
    put16(out, big ? at : at + 2, value >> 16, big);
    put16(out, big ? at + 2 : at, value & 0xFFFF, big);
}

} // namespace

QByteArray makeJpeg(const QImage& image, const JpegOptions& options) {
    const QImage source = image.convertToFormat(options.grayscale ? QImage::Format_Grayscale8
                                                                  : QImage::Format_RGB888);
    const int channels = options.grayscale ? 1 : 3;
    // Rows are packed tightly because QImage scanlines may be padded, while finish expects rows
    // exactly rowBytes apart.
    const auto rowBytes = static_cast<std::size_t>(source.width() * channels);
    std::vector<std::uint8_t> pixels(rowBytes * static_cast<std::size_t>(source.height()));
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(pixels.data() + static_cast<std::size_t>(y) * rowBytes, source.constScanLine(y),
                    rowBytes);

    Compressor c;
    c.info.image_width = static_cast<JDIMENSION>(source.width());
    c.info.image_height = static_cast<JDIMENSION>(source.height());
    c.info.input_components = channels;
    c.info.in_color_space = options.grayscale ? JCS_GRAYSCALE : JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the colour space must be set first; quality and
    // progression then override its defaults.
    jpeg_set_defaults(&c.info);
    jpeg_set_quality(&c.info, options.quality, TRUE);
    if (options.progressive)
        jpeg_simple_progression(&c.info);
    jpeg_start_compress(&c.info, TRUE);
    c.writeMetadata(options.exif, options.icc);
    return c.finish(pixels, rowBytes);
}

QByteArray makeCmykJpeg(const QImage& image, const Bytes& icc) {
    const QImage source = image.convertToFormat(QImage::Format_RGB888);
    const auto rowBytes = static_cast<std::size_t>(source.width() * 4);
    std::vector<std::uint8_t> pixels(rowBytes * static_cast<std::size_t>(source.height()));
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QColor colour = source.pixelColor(x, y);
            // Inks C = 255 - R etc. with no black, stored inverted as Photoshop does.
            std::uint8_t* out = pixels.data() + static_cast<std::size_t>(y) * rowBytes +
                                static_cast<std::size_t>(x) * 4;
            out[0] = static_cast<std::uint8_t>(colour.red());
            out[1] = static_cast<std::uint8_t>(colour.green());
            out[2] = static_cast<std::uint8_t>(colour.blue());
            // With no black ink, K is stored inverted as 255.
            out[3] = 255;
        }
    }
    Compressor c;
    c.info.image_width = static_cast<JDIMENSION>(source.width());
    c.info.image_height = static_cast<JDIMENSION>(source.height());
    c.info.input_components = 4;
    c.info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c.info);
    jpeg_set_colorspace(&c.info, JCS_YCCK); // writes the Adobe marker
    jpeg_set_quality(&c.info, 95, TRUE);
    jpeg_start_compress(&c.info, TRUE);
    // Only the profile is written; no EXIF block.
    c.writeMetadata({}, icc);
    return c.finish(pixels, rowBytes);
}

// Lays out a minimal TIFF. IFD0 holds Make, Model, the optional Orientation and the Exif pointer
// in ascending tag order, followed by both strings. An Exif sub-directory holding DateTimeOriginal
// comes next, then the date string, and every next-directory link stays zero. With an orientation,
// makeAt = 8 + 2 + 48 + 4 = 62, modelAt = 81, exifIfd = 94 and dateAt = 112, giving 6 + 132 bytes.
Bytes makeExif(std::optional<int> orientation, bool bigEndian) {
    static constexpr char make[] = "Zorvek Test Camera";
    static constexpr char model[] = "ZT-1 Mark II";
    static constexpr char date[] = "2024:05:06 07:08:09";
    const unsigned entries = orientation ? 4 : 3;
    const std::size_t ifd0 = 8;
    // Strings start after IFD0's two-byte count, its 12-byte entries and its four-byte next link.
    const std::size_t makeAt = ifd0 + 2 + 12 * entries + 4;
    const std::size_t modelAt = makeAt + sizeof make;
    // Rounded up to an even offset, since TIFF directory offsets must be word-aligned.
    const std::size_t exifIfd = (modelAt + sizeof model + 1) & ~std::size_t{1};
    const std::size_t dateAt = exifIfd + 2 + 12 + 4;
    Bytes tiff(dateAt + sizeof date, 0);
    // II or MM selects little or big endian; the magic 42 and the offset of IFD0 follow.
    tiff[0] = tiff[1] = bigEndian ? 'M' : 'I';
    put16(tiff, 2, 42, bigEndian);
    put32(tiff, 4, static_cast<std::uint32_t>(ifd0), bigEndian);
    put16(tiff, ifd0, entries, bigEndian);
    std::size_t entry = ifd0 + 2;
    const auto add = [&](unsigned tag, unsigned type, std::uint32_t count, std::uint32_t value) {
        put16(tiff, entry, tag, bigEndian);
        put16(tiff, entry + 2, type, bigEndian);
        put32(tiff, entry + 4, count, bigEndian);
        // SHORT values sit in the first two bytes of the four-byte value field; other types fill
        // it.
        if (type == 3)
            put16(tiff, entry + 8, value, bigEndian);
        else
            put32(tiff, entry + 8, value, bigEndian);
        entry += 12;
    };
    // Counts use sizeof, so they include each string's terminating NUL.
    add(0x010F, 2, sizeof make, static_cast<std::uint32_t>(makeAt));
    add(0x0110, 2, sizeof model, static_cast<std::uint32_t>(modelAt));
    if (orientation)
        add(0x0112, 3, 1, static_cast<std::uint32_t>(*orientation));
    add(0x8769, 4, 1, static_cast<std::uint32_t>(exifIfd));
    std::memcpy(tiff.data() + makeAt, make, sizeof make);
    std::memcpy(tiff.data() + modelAt, model, sizeof model);
    put16(tiff, exifIfd, 1, bigEndian);
    entry = exifIfd + 2;
    add(0x9003, 2, sizeof date, static_cast<std::uint32_t>(dateAt));
    std::memcpy(tiff.data() + dateAt, date, sizeof date);

    Bytes block(6 + tiff.size());
    // Prefixed with the identifier the JPEG APP1 marker uses; tests that need bare TIFF for PNG
    // cut these six bytes off.
    std::memcpy(block.data(), "Exif\0\0", 6);
    std::memcpy(block.data() + 6, tiff.data(), tiff.size());
    return block;
}

Bytes makeIccProfile(std::size_t size, const char* space) {
    // The filler varies from byte to byte (i * 7 + 3 modulo 256), so chunks joined in the wrong
    // order compare unequal. Only header fields are set: big-endian size at 0, class at 12, colour
    // space at 16, connection space at 20, signature at 36. size must be at least 40.
    Bytes profile(size);
    for (std::size_t i = 0; i < size; ++i)
        profile[i] = static_cast<std::uint8_t>(i * 7 + 3);
    put32(profile, 0, static_cast<std::uint32_t>(size), true);
    std::memcpy(profile.data() + 12, "mntr", 4);
    std::memcpy(profile.data() + 16, space, 4);
    std::memcpy(profile.data() + 20, "XYZ ", 4);
    std::memcpy(profile.data() + 36, "acsp", 4);
    return profile;
}

JpegMarkers readJpegMarkers(const QByteArray& jpeg) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(jpeg.constData());
    const auto size = static_cast<std::size_t>(jpeg.size());
    JpegMarkers markers;
    std::map<int, Bytes> iccChunks;
    // Starts past the two-byte SOI and walks segments until the scan starts or the next byte is
    // not 0xFF. Each length counts its own two bytes, so the next marker is at at + 2 + length.
    std::size_t at = 2;
    while (at + 4 <= size && data[at] == 0xFF) {
        const int code = data[at + 1];
        const std::size_t length = static_cast<std::size_t>(data[at + 2] << 8 | data[at + 3]);
        if (at + 2 + length > size)
            throw std::runtime_error("marker runs past the end");
        const std::uint8_t* payload = data + at + 4;
        const std::size_t payloadSize = length - 2;
        markers.order.push_back(code);
        // The EXIF payload is kept with its six-byte identifier, as makeExif produces it.
        if (code == 0xE1 && payloadSize >= 6 && std::memcmp(payload, "Exif\0\0", 6) == 0)
            markers.exif.assign(payload, payload + payloadSize);
        // ICC chunks are keyed by their sequence byte at 12, so the map joins them in sequence
        // order even if they were written out of order.
        if (code == 0xE2 && payloadSize >= 14 && std::memcmp(payload, "ICC_PROFILE\0", 12) == 0)
            iccChunks[payload[12]].assign(payload + 14, payload + payloadSize);
        if (code == 0xC0 || code == 0xC1 || code == 0xC2) {
            // The SOF payload holds precision, height, width, then the component count at 5; 0xC2
            // marks a progressive frame.
            markers.components = payload[5];
            markers.progressive = code == 0xC2;
        }
        // Stops at SOS because entropy-coded data follows instead of length-prefixed segments.
        if (code == 0xDA)
            break;
        at += 2 + length;
    }
    for (const auto& [sequence, chunk] : iccChunks)
        markers.icc.insert(markers.icc.end(), chunk.begin(), chunk.end());
    return markers;
}

ExifSummary summarizeExif(const Bytes& block) {
    ExifSummary summary;
    ExifData* data = exif_data_new_from_data(block.data(), static_cast<unsigned>(block.size()));
    // Returns an empty summary when libexif cannot build data from the block.
    if (data == nullptr)
        return summary;
    const ExifByteOrder order = exif_data_get_byte_order(data);
    // The orientation is read using the block's own byte order.
    if (ExifEntry* e = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION))
        summary.orientation = exif_get_short(e->data, order);
    if (ExifEntry* e = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_MAKE))
        summary.make.assign(reinterpret_cast<const char*>(e->data),
                            strnlen(reinterpret_cast<const char*>(e->data), e->size));
    if (ExifEntry* e =
            exif_content_get_entry(data->ifd[EXIF_IFD_EXIF], EXIF_TAG_DATE_TIME_ORIGINAL))
        summary.dateTimeOriginal.assign(reinterpret_cast<const char*>(e->data),
                                        strnlen(reinterpret_cast<const char*>(e->data), e->size));
    exif_data_unref(data);
    return summary;
}

// Converts to RGBA, packs each pixel into the raw layout the PNG kind needs, and encodes with
// libspng into memory. It adds palette and transparency chunks for the palette kind, and eXIf and
// iCCP chunks when given. Grey kinds take only the red channel, so their input must already be
// grey.
QByteArray makePng(const QImage& image, PngKind kind, const Bytes& exifTiff, const Bytes& icc) {
    const QImage source = image.convertToFormat(QImage::Format_RGBA8888);
    const auto width = static_cast<std::uint32_t>(source.width());
    const auto height = static_cast<std::uint32_t>(source.height());
    spng_ihdr header{};
    header.width = width;
    header.height = height;
    header.bit_depth = 8;
    std::vector<std::uint8_t> raw;
    spng_plte palette{};
    spng_trns transparency{};
    bool usePalette = false;
    std::map<QRgb, std::uint8_t> indices;

    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QColor c = source.pixelColor(x, y);
            const auto r = static_cast<std::uint8_t>(c.red());
            const auto g = static_cast<std::uint8_t>(c.green());
            const auto b = static_cast<std::uint8_t>(c.blue());
            const auto a = static_cast<std::uint8_t>(c.alpha());
            const auto push16 = [&raw](std::uint8_t v) {
                // Multiplying by 257 spreads 0..255 over 0..65535, so 255 becomes 65535.
                const std::uint16_t wide = static_cast<std::uint16_t>(v * 257);
                std::uint8_t bytes[2];
                std::memcpy(bytes, &wide, 2); // host order, as SPNG_FMT_PNG expects
                raw.insert(raw.end(), bytes, bytes + 2);
            };
            switch (kind) {
            case PngKind::rgb:
            case PngKind::interlaced:
                raw.insert(raw.end(), {r, g, b});
                break;
            case PngKind::rgba:
                raw.insert(raw.end(), {r, g, b, a});
                break;
            case PngKind::rgb16:
                push16(r);
                push16(g);
                push16(b);
                break;
            case PngKind::gray:
                raw.push_back(r);
                break;
            case PngKind::gray16:
                push16(r);
                break;
            case PngKind::grayAlpha:
                raw.insert(raw.end(), {r, a});
                break;
            case PngKind::palette: {
                usePalette = true;
                // Indices follow the order in which each full RGBA value first appears. The size
                // argument is read before insertion, so a new colour gets the count so far.
                // Palette entries are opaque, and tRNS holds each index's alpha.
                const QRgb key = c.rgba();
                auto [it, added] =
                    indices.try_emplace(key, static_cast<std::uint8_t>(indices.size()));
                if (added) {
                    palette.entries[it->second] = {r, g, b, 255};
                    transparency.type3_alpha[it->second] = a;
                }
                raw.push_back(it->second);
                break;
            }
            }
        }
    }
    switch (kind) {
    case PngKind::rgb:
    case PngKind::interlaced:
        header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
        break;
    case PngKind::rgba:
        header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
        break;
    case PngKind::rgb16:
        header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
        header.bit_depth = 16;
        break;
    case PngKind::gray:
        header.color_type = SPNG_COLOR_TYPE_GRAYSCALE;
        break;
    case PngKind::gray16:
        header.color_type = SPNG_COLOR_TYPE_GRAYSCALE;
        header.bit_depth = 16;
        break;
    case PngKind::grayAlpha:
        header.color_type = SPNG_COLOR_TYPE_GRAYSCALE_ALPHA;
        break;
    case PngKind::palette:
        header.color_type = SPNG_COLOR_TYPE_INDEXED;
        break;
    }
    // Only the interlaced kind uses Adam7.
    header.interlace_method =
        kind == PngKind::interlaced ? SPNG_INTERLACE_ADAM7 : SPNG_INTERLACE_NONE;

    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    int rc = spng_set_ihdr(ctx, &header);
    // Each step runs only if every earlier one succeeded, so rc carries the first failure through
    // to the error at the end.
    if (rc == 0 && usePalette) {
        palette.n_entries = static_cast<std::uint32_t>(indices.size());
        transparency.n_type3_entries = palette.n_entries;
        rc = spng_set_plte(ctx, &palette);
        if (rc == 0)
            rc = spng_set_trns(ctx, &transparency);
    }
    // Copied because libspng's structs take non-const pointers.
    Bytes exifCopy = exifTiff;
    if (rc == 0 && !exifCopy.empty()) {
        spng_exif exif{exifCopy.size(), reinterpret_cast<char*>(exifCopy.data())};
        rc = spng_set_exif(ctx, &exif);
    }
    Bytes iccCopy = icc;
    if (rc == 0 && !iccCopy.empty()) {
        spng_iccp profile{};
        std::strcpy(profile.profile_name, "test profile");
        profile.profile_len = iccCopy.size();
        profile.profile = reinterpret_cast<char*>(iccCopy.data());
        rc = spng_set_iccp(ctx, &profile);
    }
    if (rc == 0)
        rc = spng_encode_image(ctx, raw.data(), raw.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    std::size_t length = 0;
    // With SPNG_ENCODE_TO_BUFFER the bytes are fetched from the context and belong to the caller,
    // who frees them after copying them into the QByteArray.
    void* buffer = rc == 0 ? spng_get_png_buffer(ctx, &length, &rc) : nullptr;
    spng_ctx_free(ctx);
    if (rc != 0 || buffer == nullptr)
        throw std::runtime_error(std::string("spng: ") + spng_strerror(rc));
    QByteArray png(static_cast<const char*>(buffer), static_cast<qsizetype>(length));
    std::free(buffer);
    return png;
}

QImage decode(const QByteArray& jpeg) {
    // Gives a null QImage when the bytes do not decode as JPEG.
    return QImage::fromData(jpeg, "JPG");
}

QColor colourAt(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

// Alpha is ignored; each colour channel may differ from the expected one by at most tolerance.
bool near(const QImage& image, int x, int y, const QColor& expected, int tolerance) {
    const QColor got = image.pixelColor(x, y);
    return std::abs(got.red() - expected.red()) <= tolerance &&
           std::abs(got.green() - expected.green()) <= tolerance &&
           std::abs(got.blue() - expected.blue()) <= tolerance;
}

} // namespace zorvek::imaging::testing
