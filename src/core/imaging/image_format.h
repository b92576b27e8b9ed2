#pragma once

#include <cstddef>
#include <cstdint>

namespace zorvek::imaging {

enum class ImageFormat { unknown, jpeg, png };

// Recognises the format from the first bytes of the data, whatever the file is called.
ImageFormat detectImageFormat(const std::uint8_t* data, std::size_t size);

} // namespace zorvek::imaging
