#pragma once

#include "core/imaging/scaled_size.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorvek::imaging {

// Orientation and nearest-neighbour scaling in one pass over the stored rows.
//
// Target pixel (x, y) of the upright, scaled image takes upright pixel
// (floor(x * uprightWidth / width), floor(y * uprightHeight / height)), which is then traced back
// through the orientation to one stored pixel. Turning the picture first and sampling afterwards
// gives exactly these pixels, but this way the upright full-size image never exists: the decoder
// hands over stored rows top to bottom and each one is scattered straight into the target. For
// orientations 1-4 a stored row feeds target rows, for 5-8 (which swap the edges) target columns.
class OrientedSampler {
public:
    // `stored` is the size of the rows that will be handed in (after any decoder scaling),
    // `target` the upright size wanted, `channels` 1 (grey) or 3 (RGB).
    void prepare(PixelSize stored, int orientation, PixelSize target, int channels);

    // Rows must be handed in top to bottom; only the rows some target line samples are wanted.
    bool wantsRow(int storedRow) const noexcept {
        return m_next < m_order.size() && m_lineRow[m_order[m_next]] == storedRow;
    }
    void takeRow(int storedRow, const std::uint8_t* row, std::uint8_t* target) noexcept;

    // True once every target line has been written.
    bool complete() const noexcept { return m_next == m_order.size(); }

private:
    std::vector<int> m_lineRow;                 // stored row sampled by each target line
    std::vector<std::size_t> m_order;           // target lines in the order of their stored rows
    std::vector<std::uint32_t> m_elementOffset; // byte offset into a stored row, per line element
    std::size_t m_lineStride = 0;               // target bytes from one line to the next
    std::size_t m_elementStride = 0; // target bytes from one element of a line to the next
    std::size_t m_next = 0;
    int m_channels = 3;
};

} // namespace zorvek::imaging
