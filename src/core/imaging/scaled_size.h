#pragma once

namespace zorvek::imaging {

struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The size of an upright image whose longer edge becomes `longEdge` (the width when both are
// equal), the other edge following the aspect ratio rounded half away from zero in double
// precision. An edge never rounds down to nothing: a 10000 x 1 strip still keeps one row.
PixelSize scaleLongEdgeTo(PixelSize upright, int longEdge);

// The upload size: the longer edge becomes `limit`.
inline PixelSize uploadSize(PixelSize upright, int limit) {
    return scaleLongEdgeTo(upright, limit);
}

// The preview size: the longer edge becomes min(that edge, maxEdge), so a preview is never larger
// than its photo.
PixelSize thumbnailSize(PixelSize upright, int maxEdge);

} // namespace zorvek::imaging
