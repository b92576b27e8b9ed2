#pragma once

#include "core/imaging/scaled_size.h"

namespace zorvek::imaging {

// EXIF orientation values 1-8 tell how the stored pixels must be turned to show the picture
// upright: 2 mirror left-right, 3 rotate 180 degrees, 4 rotate 180 and mirror, 5 rotate 90
// clockwise and mirror, 6 rotate 90 clockwise, 7 rotate 90 counter-clockwise and mirror, 8 rotate
// 90 counter-clockwise. Anything else leaves the pixels as stored.
inline bool swapsEdges(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

inline PixelSize uprightSize(PixelSize stored, int orientation) {
    return swapsEdges(orientation) ? PixelSize{stored.height, stored.width} : stored;
}

} // namespace zorvek::imaging
