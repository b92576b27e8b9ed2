/*
 * Checks that OrientedSampler, given the stored rows of a photo one at a time along with its EXIF
 * orientation, fills a target image exactly as if the picture had first been turned upright and
 * then sampled by nearest neighbour. coordinateImage gives each upright pixel its own colour, so
 * any misplaced pixel shows up. sample acts as the decoder: prepare, then takeRow for each stored
 * row in order, then complete. The parameterised test compares every output pixel with the
 * reference for orientations 1 to 8 and five size cases, in both 3- and 1-channel layouts.
 */
#include "core/imaging/oriented_sampler.h"
#include "imaging_fixtures.h"

#include <QImage>

#include <gtest/gtest.h>

#include <vector>

namespace zorvek::imaging {
namespace {

using testing::storedFor;

// Every pixel of the upright picture is unique: red = x, green = y.
QImage coordinateImage(int width, int height) {
    // Format_RGB888 keeps 8 bits per channel, so red and green read back as exactly x and y. They
    // stay distinct only while both are under 256, which holds for every case below (40 at most).
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor(x, y, (x * 3 + y * 5) & 0xFF));
    return image;
}

// Hands the stored rows to the sampler as a decoder would, returning the target image.
std::vector<std::uint8_t> sample(const QImage& stored, int orientation, PixelSize target,
                                 int channels) {
    OrientedSampler sampler;
    // prepare takes the stored size, not the upright one, and must be called before the first row.
    sampler.prepare({stored.width(), stored.height()}, orientation, target, channels);
    // Rows are packed with no padding, so a 10x6 target with 3 channels needs 180 bytes.
    std::vector<std::uint8_t> out(
        static_cast<std::size_t>(target.width * target.height * channels));
    // A single row buffer of stored width times channels, overwritten for each stored row.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(stored.width() * channels));
    for (int y = 0; y < stored.height(); ++y) {
        for (int x = 0; x < stored.width(); ++x) {
            const QColor c = stored.pixelColor(x, y);
            if (channels == 3) {
                row[static_cast<std::size_t>(x * 3)] = static_cast<std::uint8_t>(c.red());
                row[static_cast<std::size_t>(x * 3 + 1)] = static_cast<std::uint8_t>(c.green());
                row[static_cast<std::size_t>(x * 3 + 2)] = static_cast<std::uint8_t>(c.blue());
            } else {
                // The single-channel layout carries only red, and the check below compares it with
                // expected.red().
                row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(c.red());
            }
        }
        // Rows go in top to bottom with their index, and every call writes into the same output
        // buffer.
        sampler.takeRow(y, row.data(), out.data());
    }
    // complete() must report true once every stored row has been handed over.
    EXPECT_TRUE(sampler.complete());
    return out;
}

// These are the sizes of the upright view, and the reference indexes them directly. The stored
// size comes from storedFor.
struct SamplerCase {
    int uprightWidth;
    int uprightHeight;
    int targetWidth;
    int targetHeight;
};

class OrientedSamplerTest : public ::testing::TestWithParam<std::tuple<int, SamplerCase>> {};

// The reference turns the whole picture first (with QImage) and then picks
// (floor(x * w / newW), floor(y * h / newH)); the sampler must give exactly those pixels.
TEST_P(OrientedSamplerTest, MatchesTurningFirstThenNearestNeighbour) {
    const auto [orientation, c] = GetParam();
    const QImage upright = coordinateImage(c.uprightWidth, c.uprightHeight);
    const QImage stored = storedFor(upright, orientation);
    for (const int channels : {3, 1}) {
        const std::vector<std::uint8_t> out =
            sample(stored, orientation, {c.targetWidth, c.targetHeight}, channels);
        int mismatches = 0;
        for (int y = 0; y < c.targetHeight; ++y) {
            for (int x = 0; x < c.targetWidth; ++x) {
                // All operands are non-negative, so integer division floors. With {37, 23, 10, 6},
                // target x = 9 maps to 9 * 37 / 10 = 33.
                const int sx = x * c.uprightWidth / c.targetWidth;
                const int sy = y * c.uprightHeight / c.targetHeight;
                const QColor expected = upright.pixelColor(sx, sy);
                const std::size_t at = static_cast<std::size_t>((y * c.targetWidth + x) * channels);
                const bool same = channels == 3 ? out[at] == expected.red() &&
                                                      out[at + 1] == expected.green() &&
                                                      out[at + 2] == expected.blue()
                                                : out[at] == expected.red();
                // Only the first three mismatches per channel layout are reported. mismatches
                // still counts all of them for the check below.
                if (!same && ++mismatches <= 3)
                    ADD_FAILURE() << "orientation " << orientation << ", " << channels
                                  << " channel(s): target (" << x << ", " << y
                                  << ") should be upright (" << sx << ", " << sy << ")";
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

// Range(1, 9) yields orientations 1 to 8, so Combine makes 40 instances. The cases are a
// downscale, a portrait downscale, a same-size pass, an upscale where pixels repeat, and a one-row
// image.
INSTANTIATE_TEST_SUITE_P(
    AllOrientations, OrientedSamplerTest,
    ::testing::Combine(::testing::Range(1, 9),
                       ::testing::Values(SamplerCase{37, 23, 10, 6}, SamplerCase{23, 37, 7, 11},
                                         SamplerCase{37, 23, 37, 23}, SamplerCase{9, 7, 20, 15},
                                         SamplerCase{40, 1, 4, 1})));

} // namespace
} // namespace zorvek::imaging
