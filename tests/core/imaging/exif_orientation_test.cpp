/*
 * Tests readExifOrientation and resetExifOrientation against blocks from makeExif in both byte
 * orders, and against blocks damaged in one place each. Reading must give a value only where a
 * well-formed orientation entry can be reached. A reset must rewrite only that entry's value and
 * leave every other byte alone; where it cannot, it must report failure and change nothing.
 */
#include "core/imaging/exif_orientation.h"
#include "imaging_fixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace zorvek::imaging {
namespace {

using testing::Bytes;
using testing::makeExif;
using testing::summarizeExif;

TEST(ExifOrientationTest, ReadsEveryValueInBothByteOrders) {
    // Values 1 to 8 cover every EXIF orientation. A block without an orientation entry gives
    // nullopt, and so does an empty span.
    for (const bool big : {false, true}) {
        for (int value = 1; value <= 8; ++value)
            EXPECT_EQ(readExifOrientation(makeExif(value, big)), value) << "big endian " << big;
        EXPECT_EQ(readExifOrientation(makeExif(std::nullopt, big)), std::nullopt);
    }
    EXPECT_EQ(readExifOrientation({}), std::nullopt);
}

TEST(ExifOrientationTest, ResetChangesOnlyTheOrientationValue) {
    for (const bool big : {false, true}) {
        const Bytes original = makeExif(6, big);
        Bytes block = original;
        ASSERT_TRUE(resetExifOrientation(block));
        EXPECT_EQ(readExifOrientation(block), 1);
        const auto summary = summarizeExif(block);
        EXPECT_EQ(summary.make, "Zorvek Test Camera");
        EXPECT_EQ(summary.dateTimeOriginal, "2024:05:06 07:08:09");
        // Entry 3 of IFD0 (the orientation) starts at 6 + 8 + 2 + 24; its value at +8.
        const std::size_t value = 6 + 8 + 2 + 24 + 8;
        for (std::size_t i = 0; i < block.size(); ++i) {
            // The orientation is a two-byte short, so only its two value bytes may differ. Going
            // from 6 to 1, little endian changes the low byte at 48 and big endian the byte at 49.
            if (i != value && i != value + 1) {
                EXPECT_EQ(block[i], original[i]) << "byte " << i;
            }
        }
    }
}

TEST(ExifOrientationTest, ResetWithoutAnOrientationEntryFails) {
    Bytes block = makeExif(std::nullopt);
    const Bytes original = block;
    EXPECT_FALSE(resetExifOrientation(block));
    // A failed reset must leave the block byte for byte as it was.
    EXPECT_EQ(block, original);
}

// One kind of damage applied to a fresh makeExif(6) block. It carries the orientation reading
// should still find and whether a reset should still succeed.
struct BrokenBlock {
    const char* name;
    std::function<void(Bytes&)> damage;
    std::optional<int> orientation; // what reading finds
    bool resettable;
};

// Writes v little endian, which matches the byte order of the blocks these cases damage.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Offsets in the little-endian block of makeExif(6): IFD0 at 14, its entries from 16 (Make,
// Model, Orientation at 40, Exif pointer at 52), its next-directory link at 64.
const BrokenBlock kBrokenBlocks[] = {
    {"directory offset past the end", [](Bytes& b) { put32(b, 10, 0xFFFF0000u); }, std::nullopt,
     false},
    {"directory linking to itself", [](Bytes& b) { put32(b, 64, 8); }, 6, true},
    {"sub-directory pointing back at IFD0", [](Bytes& b) { put32(b, 60, 8); }, 6, true},
    {"entry count beyond the block",
     [](Bytes& b) {
         // An entry count of 65535 claims far more entries than the block holds. Reading is still
         // expected to find 6 among the real entries and to stay inside the data.
         b[14] = 0xFF;
         b[15] = 0xFF;
     },
     6, true},
    {"string offset past the end", [](Bytes& b) { put32(b, 24, 0x7FFFFFF0u); }, 6, true},
    {"orientation stored as text", [](Bytes& b) { b[42] = 2; }, std::nullopt, false},
    {"orientation with two values", [](Bytes& b) { b[44] = 2; }, std::nullopt, false},
    {"cut inside the orientation entry", [](Bytes& b) { b.resize(46); }, std::nullopt, false},
    {"no Exif header", [](Bytes& b) { b.erase(b.begin(), b.begin() + 6); }, std::nullopt, false},
    {"unknown byte order", [](Bytes& b) { b[6] = b[7] = 'X'; }, std::nullopt, false},
};

// Offset 10 is the TIFF header's pointer to IFD0, 60 the Exif pointer's value and 24 the Make
// string's offset. Offsets 42 and 44 are the orientation entry's type and count. Links looping
// back to IFD0 must still yield 6 and stay resettable, without endless walking.
TEST(ExifOrientationTest, BrokenBlocksAreReadWithinBounds) {
    for (const BrokenBlock& c : kBrokenBlocks) {
        Bytes block = makeExif(6);
        c.damage(block);
        EXPECT_EQ(readExifOrientation(block), c.orientation) << c.name;
        EXPECT_EQ(resetExifOrientation(block), c.resettable) << c.name;
        // After a successful reset, the damaged layout must read back as orientation 1.
        if (c.resettable) {
            EXPECT_EQ(readExifOrientation(block), 1) << c.name;
        }
    }
}

} // namespace
} // namespace zorvek::imaging
