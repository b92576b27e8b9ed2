#pragma once

#include "core/imaging/scaled_size.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorvek::imaging {

// A decoder that has read an image's header and hands out its rows top to bottom.
class RowDecoder {
public:
    virtual ~RowDecoder() = default;

    // The stored size (before orientation, before any decoder scaling).
    virtual PixelSize size() const = 0;
    // The EXIF block as an APP1 payload ("Exif\0\0" and the TIFF data), empty when there is none.
    virtual std::vector<std::uint8_t> exifBlock() = 0;
    // The embedded ICC profile, empty when there is none or it is unusable.
    virtual std::vector<std::uint8_t> iccProfile() = 0;

    // Starts decoding. `atLeast` (stored orientation) lets a decoder that can scale while
    // decoding pick a smaller output that still covers it; {0, 0} asks for full size.
    virtual void start(PixelSize atLeast) = 0;
    // After start(): the size of the rows handed out and their pixel layout, 1 (grey) or 3 (RGB).
    virtual PixelSize outputSize() const = 0;
    virtual int channels() const = 0;
    // Bytes a row needs while it is being decoded (may exceed width * channels).
    virtual std::size_t workingRowBytes() const = 0;
    // Decodes up to `maxRows` rows into `buffer`, `stride` bytes apart, each packed as
    // width * channels() bytes; returns how many, never 0 before the last row.
    virtual int readRows(std::uint8_t* buffer, std::size_t stride, int maxRows) = 0;
};

} // namespace zorvek::imaging
