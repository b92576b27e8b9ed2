#pragma once

#include "core/imaging/scaled_size.h"

#include <QByteArray>

#include <cstdint>
#include <span>

namespace zorvek::imaging {

struct JpegMetadata {
    std::span<const std::uint8_t> exifBlock;  // APP1 payload ("Exif\0\0" + TIFF), may be empty
    std::span<const std::uint8_t> iccProfile; // written as APP2 chunks, may be empty
};

// Baseline JPEG (4:2:0 for colour, standard Huffman tables) of `pixels`, rows packed at
// size.width * channels bytes, `channels` 1 (grey) or 3 (RGB). The EXIF and ICC segments follow
// the JFIF header in that order. Throws ImagingError, also when the EXIF block is larger than one
// segment can hold.
QByteArray encodeJpeg(const std::uint8_t* pixels, PixelSize size, int channels, int quality,
                      const JpegMetadata& metadata = {});

} // namespace zorvek::imaging
