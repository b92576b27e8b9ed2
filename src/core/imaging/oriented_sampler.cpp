#include "core/imaging/oriented_sampler.h"

#include "core/imaging/orientation.h"

#include <algorithm>
#include <numeric>

namespace zorvek::imaging {

namespace {

// floor(index * source / target) for non-negative values, without overflow for any image size.
int sampledIndex(int index, int source, int target) {
    return static_cast<int>(static_cast<std::int64_t>(index) * source / target);
}

} // namespace

void OrientedSampler::prepare(PixelSize stored, int orientation, PixelSize target, int channels) {
    const bool swapped = swapsEdges(orientation);
    const PixelSize upright = uprightSize(stored, orientation);
    // Which stored axis runs backwards for each orientation (see orientation.h): without a swap,
    // 2 and 3 mirror columns and 3 and 4 mirror rows; with a swap, a target column comes from a
    // stored row, reversed for 6 and 7, and a target row from a stored column, reversed for 7, 8.
    const bool reverseRows =
        swapped ? (orientation == 6 || orientation == 7) : (orientation == 3 || orientation == 4);
    const bool reverseColumns =
        swapped ? (orientation == 7 || orientation == 8) : (orientation == 2 || orientation == 3);

    // A line is a target row (no swap) or a target column (swap); its elements run across it.
    const int lines = swapped ? target.width : target.height;
    const int lineSource = swapped ? upright.width : upright.height;
    const int elements = swapped ? target.height : target.width;
    const int elementSource = swapped ? upright.height : upright.width;

    m_channels = channels;
    const auto pixel = static_cast<std::size_t>(channels);
    const auto rowBytes = static_cast<std::size_t>(target.width) * pixel;
    m_lineStride = swapped ? pixel : rowBytes;
    m_elementStride = swapped ? rowBytes : pixel;

    m_lineRow.resize(static_cast<std::size_t>(lines));
    for (int line = 0; line < lines; ++line) {
        const int v = sampledIndex(line, lineSource, lines);
        m_lineRow[static_cast<std::size_t>(line)] = reverseRows ? stored.height - 1 - v : v;
    }
    m_order.resize(m_lineRow.size());
    std::iota(m_order.begin(), m_order.end(), std::size_t{0});
    // The mapping is monotonic, so this only reverses the order for mirrored rows.
    std::stable_sort(m_order.begin(), m_order.end(),
                     [this](std::size_t a, std::size_t b) { return m_lineRow[a] < m_lineRow[b]; });

    m_elementOffset.resize(static_cast<std::size_t>(elements));
    for (int element = 0; element < elements; ++element) {
        const int v = sampledIndex(element, elementSource, elements);
        const int column = reverseColumns ? stored.width - 1 - v : v;
        m_elementOffset[static_cast<std::size_t>(element)] =
            static_cast<std::uint32_t>(static_cast<std::size_t>(column) * pixel);
    }
    m_next = 0;
}

void OrientedSampler::takeRow(int storedRow, const std::uint8_t* row,
                              std::uint8_t* target) noexcept {
    while (wantsRow(storedRow)) {
        const std::size_t line = m_order[m_next++];
        std::uint8_t* out = target + line * m_lineStride;
        const std::size_t stride = m_elementStride;
        if (m_channels == 3) {
            for (const std::uint32_t offset : m_elementOffset) {
                const std::uint8_t* in = row + offset;
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out += stride;
            }
        } else {
            for (const std::uint32_t offset : m_elementOffset) {
                *out = row[offset];
                out += stride;
            }
        }
    }
}

} // namespace zorvek::imaging
