#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace zorvek::imaging {

// Both functions take an EXIF block as carried in a JPEG's APP1 segment: "Exif\0\0" followed by
// the TIFF data. Neither reads outside the block, whatever its offsets say.

// The Orientation (tag 274) of the main directory (IFD0), read with libexif; absent when the
// block has none or cannot be parsed.
std::optional<int> readExifOrientation(std::span<const std::uint8_t> block);

// Sets every Orientation entry of IFD0 to 1 in place. Only the value changes, so every other
// byte, including maker notes that point at absolute offsets, stays valid. Returns false when
// the block has no such entry that can be rewritten.
bool resetExifOrientation(std::span<std::uint8_t> block);

} // namespace zorvek::imaging
