#pragma once

#include <cstdint>

namespace zorvek::imaging {

// The largest image the pipeline decodes. Bigger ones (or headers that claim to be bigger) are
// refused before any pixel buffer exists, so a forged 50,000 x 50,000 header costs nothing.
inline constexpr std::int64_t kMaxPixels = 100'000'000;

// No edge may exceed this either: it bounds the width of one decoded row (a 100 MP image that is
// one pixel high would otherwise need a 400 MB row). It is also the JPEG format's own limit.
inline constexpr int kMaxEdge = 65'500;

inline bool exceedsDecodeLimits(std::int64_t width, std::int64_t height) {
    return width > kMaxEdge || height > kMaxEdge || width * height > kMaxPixels;
}

} // namespace zorvek::imaging
