#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zorvek::imaging {

// A byte buffer that keeps its memory between photos: ensure() only allocates when a photo needs
// more than any before it, and never clears what it hands out (every byte gets overwritten).
class PixelBuffer {
public:
    std::uint8_t* ensure(std::size_t size) {
        if (size > m_capacity) {
            m_data.reset();
            m_data = std::make_unique_for_overwrite<std::uint8_t[]>(size);
            m_capacity = size;
        }
        return m_data.get();
    }

    // Gives memory back after an unusually large photo, so that one panorama does not keep a
    // worker's footprint high for the rest of the run.
    void trim(std::size_t keepAtMost) {
        if (m_capacity > keepAtMost) {
            m_data.reset();
            m_capacity = 0;
        }
    }

    std::size_t capacity() const noexcept { return m_capacity; }

private:
    std::unique_ptr<std::uint8_t[]> m_data;
    std::size_t m_capacity = 0;
};

} // namespace zorvek::imaging
