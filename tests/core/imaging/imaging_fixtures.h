#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Builders of test images and readers of what the pipeline wrote, on libjpeg, libspng and
// QImage directly rather than on the code under test.
namespace zorvek::imaging::testing {

using Bytes = std::vector<std::uint8_t>;

// A 4-quadrant picture (red, green / blue, white) is asymmetric under every one of the eight
// orientations, so the colours at the quadrant centres tell exactly how an image was turned.
inline const QColor kTopLeft{255, 0, 0};
inline const QColor kTopRight{0, 255, 0};
inline const QColor kBottomLeft{0, 0, 255};
inline const QColor kBottomRight{255, 255, 255};
QImage quadrants(int width, int height);

// What the stored pixels of a photo tagged `orientation` look like when its upright view is
// `upright` (built with QImage's own transformations).
QImage storedFor(const QImage& upright, int orientation);

struct JpegOptions {
    int quality = 95;
    bool progressive = false;
    bool grayscale = false;
    Bytes exif; // APP1 payload
    Bytes icc;
};
QByteArray makeJpeg(const QImage& image, const JpegOptions& options = {});
// A CMYK JPEG (Adobe marker, Photoshop-style inverted values) of `image`'s colours.
QByteArray makeCmykJpeg(const QImage& image, const Bytes& icc = {});

// An EXIF block: IFD0 with Make, Model, an optional Orientation and an Exif sub-directory with
// DateTimeOriginal.
Bytes makeExif(std::optional<int> orientation, bool bigEndian = false);
// An ICC-looking profile of `size` bytes for the colour space `space` ("RGB ", "GRAY", "CMYK").
Bytes makeIccProfile(std::size_t size, const char* space);

struct JpegMarkers {
    std::vector<int> order; // marker codes between SOI and SOS
    Bytes exif;
    Bytes icc;
    int components = 0;
    bool progressive = false;
};
JpegMarkers readJpegMarkers(const QByteArray& jpeg);

// Orientation and two strings of an EXIF block, read with libexif.
struct ExifSummary {
    std::optional<int> orientation;
    std::string make;
    std::string dateTimeOriginal;
};
ExifSummary summarizeExif(const Bytes& block);

// PNGs written by libspng from 8-bit RGBA pixels converted to the requested kind.
enum class PngKind { rgb, rgba, palette, gray, gray16, grayAlpha, rgb16, interlaced };
QByteArray makePng(const QImage& image, PngKind kind, const Bytes& exifTiff = {},
                   const Bytes& icc = {});

QImage decode(const QByteArray& jpeg);
// True when every channel of `image` at (x, y) is within `tolerance` of `expected`.
bool near(const QImage& image, int x, int y, const QColor& expected, int tolerance = 12);
QColor colourAt(const QImage& image, int x, int y);

} // namespace zorvek::imaging::testing
