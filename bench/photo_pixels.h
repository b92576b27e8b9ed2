#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zorvek::bench {

// Smooth light falloff and colour areas, edges between large blocks and fine grain: enough
// entropy that the JPEGs have the size of real 24 MP camera files (about 10 MB at quality 92).
inline std::vector<std::uint8_t> photoPixels(int width, int height, unsigned seed) {
    const auto w = static_cast<std::size_t>(width);
    std::vector<std::uint8_t> pixels(w * static_cast<std::size_t>(height) * 3);
    std::vector<int> column(static_cast<std::size_t>(width) * 3);
    for (int x = 0; x < width; ++x) {
        for (int c = 0; c < 3; ++c)
            column[static_cast<std::size_t>(x * 3 + c)] =
                static_cast<int>(50 * std::sin(x * (0.0011 + 0.0004 * c) + seed * 0.7 + c) +
                                 25 * std::sin(x * 0.013 + c * 2.1));
    }
    std::uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        const int rowTerm = static_cast<int>(40 * std::cos(y * 0.0017 + seed));
        std::uint8_t* row = pixels.data() + static_cast<std::size_t>(y) * w * 3;
        for (int x = 0; x < width; ++x) {
            const int block = ((x / 331 + y / 217 + static_cast<int>(seed)) % 3) * 18;
            for (int c = 0; c < 3; ++c) {
                state = state * 1664525u + 1013904223u;
                const int noise = static_cast<int>((state >> 24) % 25u) - 12;
                const int value =
                    110 + column[static_cast<std::size_t>(x * 3 + c)] + rowTerm + block + noise;
                row[x * 3 + c] = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
            }
        }
    }
    return pixels;
}

} // namespace zorvek::bench
