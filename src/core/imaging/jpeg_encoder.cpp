/*
 * Encodes packed grey or RGB rows as a JPEG held in a QByteArray. ByteArrayDestination lets
 * libjpeg write into the array directly, growing it when it fills and trimming the unused tail at
 * the end. Compressor pairs the libjpeg object with a JpegGuard so that libjpeg errors surface as
 * ImagingError. Every libjpeg call runs inside guard.guarded.
 */
#include "core/imaging/jpeg_encoder.h"

#include "core/imaging/jpeg_guard.h"

#include <new>
#include <vector>

namespace zorvek::imaging {

namespace {

// A marker segment's 16-bit length field counts its own two bytes, so 65535 - 2 is the most
// payload one segment carries.
constexpr std::size_t kMaxMarkerPayload = 65533;
// One batch for jpeg_write_scanlines; with 4:2:0 colour sampling, 16 rows make one MCU row.
constexpr int kRowsPerWrite = 16;

// Compressed bytes go straight into the QByteArray that is returned, grown as needed.
struct ByteArrayDestination {
    jpeg_destination_mgr manager{};
    QByteArray* bytes = nullptr;
    JpegGuard* guard = nullptr;

    static ByteArrayDestination& of(j_compress_ptr info) {
        // This cast is valid because manager is the first member and info->dest points at it, so
        // that address is the struct's own.
        return *reinterpret_cast<ByteArrayDestination*>(info->dest);
    }

    static void init(j_compress_ptr info) {
        ByteArrayDestination& self = of(info);
        self.manager.next_output_byte = reinterpret_cast<JOCTET*>(self.bytes->data());
        self.manager.free_in_buffer = static_cast<std::size_t>(self.bytes->size());
    }

    static boolean grow(j_compress_ptr info) {
        ByteArrayDestination& self = of(info);
        // libjpeg calls this only when free_in_buffer reaches 0, so size() is all used bytes. It
        // grows by half plus 4096, e.g. 100000 becomes 154096.
        const auto used = self.bytes->size();
        bool grown = true;
        try {
            self.bytes->resize(used + used / 2 + 4096);
        } catch (const std::bad_alloc&) {
            grown = false;
        }
        // fail longjmps out, so the lines below run only after a successful resize.
        if (!grown)
            self.guard->fail("JPEG: out of memory for the encoded image");
        self.manager.next_output_byte = reinterpret_cast<JOCTET*>(self.bytes->data() + used);
        self.manager.free_in_buffer = static_cast<std::size_t>(self.bytes->size() - used);
        return TRUE;
    }

    static void term(j_compress_ptr info) {
        ByteArrayDestination& self = of(info);
        // Drops the space libjpeg never wrote, leaving exactly the encoded length.
        self.bytes->resize(self.bytes->size() -
                           static_cast<qsizetype>(self.manager.free_in_buffer));
    }
};

struct Compressor {
    JpegGuard guard;
    jpeg_compress_struct info{};
    // Set only once jpeg_create_compress has run, so a failure before that point never destroys an
    // object that was never created.
    bool created = false;

    Compressor() = default;
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
    ~Compressor() {
        if (created)
            jpeg_destroy_compress(&info);
    }
};

} // namespace

QByteArray encodeJpeg(const std::uint8_t* pixels, PixelSize size, int channels, int quality,
                      const JpegMetadata& metadata) {
    if (metadata.exifBlock.size() > kMaxMarkerPayload)
        throw ImagingError("JPEG: the EXIF block does not fit one APP1 segment");

    // A first guess of 4 bits per pixel plus the metadata; the destination grows past it.
    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(size.width) * size.height / 2 + 4096 +
                 static_cast<qsizetype>(metadata.exifBlock.size() + metadata.iccProfile.size()));

    Compressor c;
    // Installed before jpeg_create_compress, as JpegGuard requires, so errors during creation
    // already reach the guard.
    c.info.err = c.guard.install(*reinterpret_cast<j_common_ptr>(&c.info));
    ByteArrayDestination destination;
    destination.bytes = &bytes;
    destination.guard = &c.guard;
    destination.manager.init_destination = &ByteArrayDestination::init;
    destination.manager.empty_output_buffer = &ByteArrayDestination::grow;
    destination.manager.term_destination = &ByteArrayDestination::term;

    const auto rowBytes = static_cast<std::size_t>(size.width) * static_cast<std::size_t>(channels);
    // Kept outside the guarded lambda, which must own nothing a longjmp would skip.
    JSAMPROW rows[kRowsPerWrite];
    c.guard.guarded([&] {
        jpeg_create_compress(&c.info);
        c.created = true;
        c.info.dest = &destination.manager;
        c.info.image_width = static_cast<JDIMENSION>(size.width);
        c.info.image_height = static_cast<JDIMENSION>(size.height);
        c.info.input_components = channels;
        c.info.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
        jpeg_set_defaults(&c.info);
        // TRUE keeps the quantization values within baseline limits.
        jpeg_set_quality(&c.info, quality, TRUE);
        // Uses the standard Huffman tables, so no extra statistics pass over the data is needed.
        c.info.optimize_coding = FALSE;
        c.info.dct_method = JDCT_ISLOW;
        jpeg_start_compress(&c.info, TRUE);
        // libjpeg accepts markers only between jpeg_start_compress and the first scanline.
        if (!metadata.exifBlock.empty())
            jpeg_write_marker(&c.info, JPEG_APP0 + 1, metadata.exifBlock.data(),
                              static_cast<unsigned int>(metadata.exifBlock.size()));
        if (!metadata.iccProfile.empty())
            jpeg_write_icc_profile(&c.info, metadata.iccProfile.data(),
                                   static_cast<unsigned int>(metadata.iccProfile.size()));
        while (c.info.next_scanline < c.info.image_height) {
            const JDIMENSION first = c.info.next_scanline;
            // The last batch may be short: for 3000 rows it starts at 2992 and holds 8.
            const JDIMENSION count =
                std::min<JDIMENSION>(kRowsPerWrite, c.info.image_height - first);
            for (JDIMENSION i = 0; i < count; ++i)
                rows[i] = const_cast<JSAMPROW>(pixels + (first + i) * rowBytes);
            jpeg_write_scanlines(&c.info, rows, count);
        }
        jpeg_finish_compress(&c.info);
    });
    return bytes;
}

} // namespace zorvek::imaging
