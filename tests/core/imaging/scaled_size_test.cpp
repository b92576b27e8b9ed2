#include "core/imaging/scaled_size.h"

#include <gtest/gtest.h>

namespace zorvek::imaging {
namespace {

struct SizeCase {
    PixelSize upright;
    int edge;
    PixelSize upload;
    PixelSize thumbnail;
};

class ScaledSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ScaledSizeTest, LongerEdgeBecomesTheLimit) {
    const SizeCase& c = GetParam();
    const PixelSize upload = uploadSize(c.upright, c.edge);
    const PixelSize thumbnail = thumbnailSize(c.upright, c.edge);
    EXPECT_EQ(upload.width, c.upload.width);
    EXPECT_EQ(upload.height, c.upload.height);
    EXPECT_EQ(thumbnail.width, c.thumbnail.width);
    EXPECT_EQ(thumbnail.height, c.thumbnail.height);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScaledSizeTest,
    ::testing::Values(
        SizeCase{{6000, 4000}, 2400, {2400, 1600}, {2400, 1600}},
        SizeCase{{4000, 6000}, 2400, {1600, 2400}, {1600, 2400}},
        SizeCase{{4000, 6000}, 3600, {2400, 3600}, {2400, 3600}},
        SizeCase{{3000, 3000}, 1200, {1200, 1200}, {1200, 1200}},
        SizeCase{{3000, 4000}, 512, {384, 512}, {384, 512}},
        // A thumbnail never grows; the upload rule has no such case (it only runs above the limit).
        SizeCase{{300, 200}, 512, {512, 341}, {300, 200}},
        // Halves round away from zero: 5/8 * 4 = 2.5 -> 3, in both orientations.
        SizeCase{{8, 5}, 4, {4, 3}, {4, 3}}, SizeCase{{5, 8}, 4, {3, 4}, {3, 4}},
        // An edge that would round to nothing keeps one pixel.
        SizeCase{{10000, 1}, 640, {640, 1}, {640, 1}},
        SizeCase{{1, 10000}, 640, {1, 640}, {1, 640}}));

} // namespace
} // namespace zorvek::imaging
