/*
 * Computes scaled image sizes that keep the aspect ratio, fixing the longer edge and rounding the
 * shorter one.
 */
#include "core/imaging/scaled_size.h"

#include <algorithm>
#include <cmath>

namespace zorvek::imaging {

namespace {

int roundedEdge(double value) {
    return std::max(1, static_cast<int>(std::round(value)));
}

} // namespace

PixelSize scaleLongEdgeTo(PixelSize upright, int longEdge) {
    const double width = upright.width;
    const double height = upright.height;
    const double edge = longEdge;
    // Ties take the width branch. For example, 4000 x 3000 scaled to 1600 gives 1600 x 1200.
    if (upright.width < upright.height)
        return {roundedEdge(edge * (width / height)), longEdge};
    return {longEdge, roundedEdge((height / width) * edge)};
}

PixelSize thumbnailSize(PixelSize upright, int maxEdge) {
    const int longer = std::max(upright.width, upright.height);
    return scaleLongEdgeTo(upright, std::min(longer, maxEdge));
}

} // namespace zorvek::imaging
