// Any TIFF data as an EXIF block: reading is bounded, a reset orientation reads back as 1, and
// the block can be written into a JPEG.
#include "core/imaging/exif_orientation.h"
#include "core/imaging/image_pipeline.h"
#include "core/imaging/jpeg_encoder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorvek::imaging;
    std::vector<std::uint8_t> block(6 + size);
    std::memcpy(block.data(), "Exif\0\0", 6);
    if (size > 0)
        std::memcpy(block.data() + 6, data, size);

    (void)readExifOrientation(block);
    if (resetExifOrientation(block)) {
        const std::optional<int> after = readExifOrientation(block);
        // libexif may still not find the entry the reset wrote (it drops entries it cannot
        // load), but whatever it finds there must now be 1.
        if (after && *after != 1)
            __builtin_trap();
    }
    if (block.size() <= 65533) {
        const std::uint8_t pixels[8 * 8 * 3] = {};
        try {
            const QByteArray jpeg = encodeJpeg(pixels, {8, 8}, 3, 80, {.exifBlock = block});
            if (jpeg.isEmpty())
                __builtin_trap();
        } catch (const zorvek::ImagingError&) {
            __builtin_trap(); // any block that fits one segment must be writable
        }
    }
    return 0;
}
