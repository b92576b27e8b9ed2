/*
 * Tells JPEG from PNG by their leading signature bytes; data shorter than a signature, or matching
 * neither, is unknown.
 */
#include "core/imaging/image_format.h"

#include <algorithm>
#include <array>

namespace zorvek::imaging {

ImageFormat detectImageFormat(const std::uint8_t* data, std::size_t size) {
    // SOI followed by the first marker's lead byte.
    static constexpr std::array<std::uint8_t, 3> jpeg{0xFF, 0xD8, 0xFF};
    static constexpr std::array<std::uint8_t, 8> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The size test comes first so std::equal never reads past the data.
    if (size >= jpeg.size() && std::equal(jpeg.begin(), jpeg.end(), data))
        return ImageFormat::jpeg;
    if (size >= png.size() && std::equal(png.begin(), png.end(), data))
        return ImageFormat::png;
    return ImageFormat::unknown;
}

} // namespace zorvek::imaging
