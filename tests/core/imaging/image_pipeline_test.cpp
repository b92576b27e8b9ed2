/*
 * Exercises ImagePipeline's two entry points. resizeForUpload fills an UploadResizeSteps record
 * with what it found and an optional re-encoded JPEG, and makeThumbnail returns an optional JPEG.
 * Inputs are synthetic four-colour images from the fixtures, stored turned or mirrored to match an
 * EXIF orientation, so the colour at each quadrant's centre shows the output is upright. The tests
 * also cover which EXIF and ICC metadata survives, every PNG pixel kind and JPEG flavour, and how
 * foreign, cut or lying bytes are reported: quietly as not an image, or by throwing ImagingError.
 */
#include "core/imaging/image_pipeline.h"
#include "imaging_fixtures.h"

#include <QImage>

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace zorvek {
namespace {

using namespace imaging::testing;

// The colour at the centre of each quadrant of a `width` x `height` image.
void expectQuadrants(const QImage& image, const std::array<QColor, 4>& colours,
                     const std::string& context) {
    // The assert ends the helper before any pixel of a null image is read.
    ASSERT_FALSE(image.isNull()) << context;
    const int w = image.width();
    const int h = image.height();
    // Centres sit a quarter in from each edge, well inside each colour block. For 32 x 24 they are
    // (8,6), (24,6), (8,18) and (24,18), in the same order as colours.
    const std::array<std::pair<int, int>, 4> centres{
        {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}}};
    for (std::size_t i = 0; i < centres.size(); ++i) {
        const auto [x, y] = centres[i];
        EXPECT_TRUE(near(image, x, y, colours[i]))
            << context << ": quadrant " << i << " is " << colourAt(image, x, y).name().toStdString()
            << ", expected " << colours[i].name().toStdString();
    }
}

// Same order as the centres in expectQuadrants: top-left, top-right, bottom-left, bottom-right.
const std::array<QColor, 4> kQuadrantColours{kTopLeft, kTopRight, kBottomLeft, kBottomRight};

// Builds a JPEG whose pixels are stored as a camera with this orientation stores them, so
// honouring the tag gives the upright quadrants back. An absent orientation still attaches an EXIF
// block, only without the orientation entry, and the pixels are stored upright.
QByteArray taggedPhoto(int uprightWidth, int uprightHeight, std::optional<int> orientation,
                       JpegOptions options = {}) {
    options.exif = makeExif(orientation);
    return makeJpeg(storedFor(quadrants(uprightWidth, uprightHeight), orientation.value_or(1)),
                    options);
}

// --- upload resize -------------------------------------------------------------------------

struct UploadCase {
    // storedWidth and storedHeight are the pixel sizes in the file; newWidth and newHeight are the
    // expected upright output size.
    int storedWidth;
    int storedHeight;
    std::optional<int> orientation;
    int limit;
    int newWidth;
    int newHeight;
};

TEST(ImagePipelineUploadTest, ScalesTheLongerUprightEdgeToTheLimit) {
    // Worked case three: orientation 6 turns the stored 6000 x 4000 into upright 4000 x 6000. Its
    // longer edge of 6000 scales to 3600, a factor of 0.6, giving 2400 x 3600.
    const UploadCase cases[] = {
        {6000, 4000, std::nullopt, 2400, 2400, 1600},
        {4000, 6000, std::nullopt, 2400, 1600, 2400},
        {6000, 4000, 6, 3600, 2400, 3600},
        {3000, 3000, 1, 1200, 1200, 1200},
    };
    ImagePipeline pipeline;
    for (const UploadCase& c : cases) {
        // Among these cases only orientation 6 swaps the axes, so the upright size handed to
        // taggedPhoto is the stored size transposed.
        const bool swapped = c.orientation == 6;
        const int uprightWidth = swapped ? c.storedHeight : c.storedWidth;
        const int uprightHeight = swapped ? c.storedWidth : c.storedHeight;
        const QByteArray photo = taggedPhoto(uprightWidth, uprightHeight, c.orientation);
        const std::string context = std::to_string(c.storedWidth) + "x" +
                                    std::to_string(c.storedHeight) + " limit " +
                                    std::to_string(c.limit);

        UploadResizeSteps steps;
        pipeline.resizeForUpload(photo, c.limit, steps);
        EXPECT_TRUE(steps.decodable) << context;
        // The steps report the size as decoded from the file, before any turning.
        EXPECT_EQ(steps.width, c.storedWidth) << context;
        EXPECT_EQ(steps.height, c.storedHeight) << context;
        // Every case here is larger than its limit, so each must be re-encoded.
        EXPECT_FALSE(steps.withinLimit) << context;
        EXPECT_EQ(steps.hadOrientation, swapped) << context;
        EXPECT_EQ(steps.newWidth, c.newWidth) << context;
        EXPECT_EQ(steps.newHeight, c.newHeight) << context;
        ASSERT_TRUE(steps.jpeg) << context;

        const QImage result = decode(*steps.jpeg);
        EXPECT_EQ(result.width(), c.newWidth) << context;
        EXPECT_EQ(result.height(), c.newHeight) << context;
        expectQuadrants(result, kQuadrantColours, context);
        const JpegMarkers markers = readJpegMarkers(*steps.jpeg);
        EXPECT_FALSE(markers.progressive) << context;
        // A tagged photo leaves with orientation 1 because its pixels are now upright. An untagged
        // photo must not gain an orientation entry.
        EXPECT_EQ(summarizeExif(markers.exif).orientation, c.orientation ? 1 : std::optional<int>{})
            << context;
    }
}

TEST(ImagePipelineUploadTest, EveryOrientationEndsUpright) {
    ImagePipeline pipeline; // one instance: buffers are reused across shapes
    // Each of the eight orientations turns 64 x 48 upright. Limit 32 halves it to 32 x 24, and the
    // thumbnail at limit 32 must agree.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const QByteArray photo = taggedPhoto(64, 48, orientation);
        const std::string context = "orientation " + std::to_string(orientation);

        UploadResizeSteps steps;
        pipeline.resizeForUpload(photo, 32, steps);
        // Orientation 1 counts as no orientation, since nothing needs turning.
        EXPECT_EQ(steps.hadOrientation, orientation != 1) << context;
        EXPECT_EQ(steps.newWidth, 32) << context;
        EXPECT_EQ(steps.newHeight, 24) << context;
        ASSERT_TRUE(steps.jpeg) << context;
        const QImage upright = decode(*steps.jpeg);
        EXPECT_EQ(upright.size(), QSize(32, 24)) << context;
        expectQuadrants(upright, kQuadrantColours, context);
        EXPECT_EQ(summarizeExif(readJpegMarkers(*steps.jpeg).exif).orientation, 1) << context;

        const std::optional<QByteArray> thumbnail = pipeline.makeThumbnail(photo, 32);
        ASSERT_TRUE(thumbnail) << context;
        const QImage preview = decode(*thumbnail);
        EXPECT_EQ(preview.size(), QSize(32, 24)) << context;
        expectQuadrants(preview, kQuadrantColours, context + " thumbnail");
    }
}

TEST(ImagePipelineUploadTest, CarriesExifAndIccAfterTheJfifHeader) {
    const Bytes exif = makeExif(6);
    const Bytes icc = makeIccProfile(100'000, "RGB "); // two APP2 chunks
    ImagePipeline pipeline;
    UploadResizeSteps steps;
    // Upright 300 x 400, stored turned for orientation 6, with limit 200. The output is upright
    // 150 x 200 and must carry both the EXIF and the ICC block.
    pipeline.resizeForUpload(taggedPhoto(300, 400, 6, {.icc = icc}), 200, steps);
    ASSERT_TRUE(steps.jpeg);

    const JpegMarkers markers = readJpegMarkers(*steps.jpeg);
    // The JFIF header must come first, then EXIF, then the ICC chunks in sequence.
    ASSERT_GE(markers.order.size(), 4u);
    EXPECT_EQ(markers.order[0], 0xE0); // JFIF
    EXPECT_EQ(markers.order[1], 0xE1); // EXIF
    EXPECT_EQ(markers.order[2], 0xE2); // ICC, first chunk
    EXPECT_EQ(markers.order[3], 0xE2);
    // The two chunks must join back into exactly the input profile.
    EXPECT_EQ(markers.icc, icc);

    const ExifSummary summary = summarizeExif(markers.exif);
    EXPECT_EQ(summary.orientation, 1);
    EXPECT_EQ(summary.make, "Zorvek Test Camera");
    EXPECT_EQ(summary.dateTimeOriginal, "2024:05:06 07:08:09");
    // The EXIF block must be the input block with only the orientation value byte set to 1: same
    // size, every other byte equal.
    ASSERT_EQ(markers.exif.size(), exif.size());
    Bytes expected = exif;
    expected[6 + 8 + 2 + 24 + 8] = 1; // the orientation value, little endian
    EXPECT_EQ(markers.exif, expected);
}

TEST(ImagePipelineUploadTest, UnturnedPhotoKeepsItsExifBlockAsIs) {
    ImagePipeline pipeline;
    UploadResizeSteps steps;
    pipeline.resizeForUpload(taggedPhoto(400, 300, std::nullopt), 200, steps);
    ASSERT_TRUE(steps.jpeg);
    EXPECT_FALSE(steps.hadOrientation);
    // Without an orientation there is nothing to rewrite, so the output block must equal the input
    // block byte for byte.
    EXPECT_EQ(readJpegMarkers(*steps.jpeg).exif, makeExif(std::nullopt));
}

TEST(ImagePipelineUploadTest, WithinTheLimitNothingIsEncoded) {
    ImagePipeline pipeline;
    UploadResizeSteps steps;
    // Pre-filled so the test can check that resizeForUpload clears a JPEG left over in a reused
    // steps record when it has nothing to encode.
    steps.jpeg = QByteArray("left over from an earlier photo");
    // Upright 1600 x 2400 is stored as 2400 x 1600. Its longer edge equals the limit, and equality
    // counts as within the limit.
    pipeline.resizeForUpload(taggedPhoto(1600, 2400, 6), 2400, steps);
    EXPECT_TRUE(steps.decodable);
    EXPECT_EQ(steps.width, 2400);
    EXPECT_EQ(steps.height, 1600);
    EXPECT_TRUE(steps.withinLimit);
    EXPECT_FALSE(steps.jpeg);
    // No target size is reported when no resize happens.
    EXPECT_EQ(steps.newWidth, 0);
}

TEST(ImagePipelineUploadTest, RejectsALimitBelowOnePixel) {
    ImagePipeline pipeline;
    UploadResizeSteps steps;
    // A limit of zero is a caller error. It is thrown as invalid_argument by both calls rather
    // than reported through the steps record.
    EXPECT_THROW(pipeline.resizeForUpload(taggedPhoto(64, 48, 1), 0, steps), std::invalid_argument);
    EXPECT_THROW((void)pipeline.makeThumbnail(taggedPhoto(64, 48, 1), 0), std::invalid_argument);
}

// --- thumbnails ----------------------------------------------------------------------------

TEST(ImagePipelineThumbnailTest, LongerUprightEdgeBecomesAtMost512) {
    struct Case {
        int uprightWidth;
        int uprightHeight;
        std::optional<int> orientation;
        QSize expected;
    };
    // Without a limit argument the longer upright edge is capped at 512, so 3000 x 4000 gives 3000
    // * 512 / 4000 = 384 by 512. 300 x 200 is already below the cap and is not enlarged.
    // Orientation 3 is a half turn, so its axes stay as they are.
    const Case cases[] = {
        {3000, 4000, std::nullopt, {384, 512}},
        {3000, 4000, 6, {384, 512}}, // stored 4000 x 3000
        {300, 200, std::nullopt, {300, 200}},
        {4000, 3000, 3, {512, 384}},
    };
    ImagePipeline pipeline;
    for (const Case& c : cases) {
        const std::string context = std::to_string(c.uprightWidth) + "x" +
                                    std::to_string(c.uprightHeight) + " orientation " +
                                    std::to_string(c.orientation.value_or(0));
        const std::optional<QByteArray> thumbnail =
            pipeline.makeThumbnail(taggedPhoto(c.uprightWidth, c.uprightHeight, c.orientation));
        ASSERT_TRUE(thumbnail) << context;
        const QImage preview = decode(*thumbnail);
        EXPECT_EQ(preview.size(), c.expected) << context;
        expectQuadrants(preview, kQuadrantColours, context);
        // Thumbnails must carry no EXIF block at all.
        EXPECT_TRUE(readJpegMarkers(*thumbnail).exif.empty()) << context;
    }
}

// --- decoder kinds -------------------------------------------------------------------------

QImage withAlpha(const QImage& image, int x, int y, int alpha) {
    // Sets alpha over a rectangle half the image's width and height, starting at (x, y). It covers
    // exactly one quadrant when x and y are each 0 or half the size.
    QImage result = image.convertToFormat(QImage::Format_RGBA8888);
    for (int yy = y; yy < y + image.height() / 2; ++yy)
        for (int xx = x; xx < x + image.width() / 2; ++xx) {
            QColor c = result.pixelColor(xx, yy);
            c.setAlpha(alpha);
            result.setPixelColor(xx, yy, c);
        }
    return result;
}

QImage grayQuadrants(int width, int height) {
    QImage image = quadrants(width, height);
    // Grey level by quadrant index: the bottom half adds 2 and the right half adds 1, so top-left
    // is black and bottom-right is white.
    const QColor greys[] = {QColor(0, 0, 0), QColor(85, 85, 85), QColor(170, 170, 170),
                            QColor(255, 255, 255)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, greys[(y >= height / 2) * 2 + (x >= width / 2)]);
    return image;
}

TEST(ImagePipelineDecodeTest, EveryPngKindBecomesRgbOverWhite) {
    const QImage colour = quadrants(40, 30);
    // Top right fully transparent, bottom left half transparent.
    const QImage transparent = withAlpha(withAlpha(colour, 20, 0, 0), 0, 15, 128);
    const QImage grey = grayQuadrants(40, 30);
    // Transparent pixels are expected composited over white. The fully transparent quadrant
    // becomes white, and the half transparent one lands about halfway to white, as halfBlue.
    const QColor white(255, 255, 255);
    const QColor halfBlue(127, 127, 255);
    const std::array<QColor, 4> greyColours{QColor(0, 0, 0), QColor(85, 85, 85),
                                            QColor(170, 170, 170), white};
    struct Case {
        const char* name;
        PngKind kind;
        QImage image;
        std::array<QColor, 4> expected;
    };
    const Case cases[] = {
        {"rgb", PngKind::rgb, colour, kQuadrantColours},
        {"rgb16", PngKind::rgb16, colour, kQuadrantColours},
        {"interlaced", PngKind::interlaced, colour, kQuadrantColours},
        {"rgba", PngKind::rgba, transparent, {kTopLeft, white, halfBlue, white}},
        {"palette with transparency",
         PngKind::palette,
         transparent,
         {kTopLeft, white, halfBlue, white}},
        {"grey", PngKind::gray, grey, greyColours},
        {"grey16", PngKind::gray16, grey, greyColours},
        {"grey with alpha",
         PngKind::grayAlpha,
         withAlpha(grey, 20, 0, 0),
         {greyColours[0], white, greyColours[2], white}},
    };
    ImagePipeline pipeline;
    for (const Case& c : cases) {
        const QByteArray png = makePng(c.image, c.kind);
        // Limit 40 equals the longer edge of 40 x 30, so the thumbnail keeps that size.
        const std::optional<QByteArray> thumbnail = pipeline.makeThumbnail(png, 40);
        ASSERT_TRUE(thumbnail) << c.name;
        const QImage full = decode(*thumbnail);
        EXPECT_EQ(full.size(), QSize(40, 30)) << c.name;
        expectQuadrants(full, c.expected, c.name);

        UploadResizeSteps steps;
        // The same bytes through the upload path at limit 20 halve the image to 20 x 15, with the
        // same colours expected.
        pipeline.resizeForUpload(png, 20, steps);
        ASSERT_TRUE(steps.jpeg) << c.name;
        const QImage small = decode(*steps.jpeg);
        EXPECT_EQ(small.size(), QSize(20, 15)) << c.name;
        expectQuadrants(small, c.expected, std::string(c.name) + " upload");
    }
}

TEST(ImagePipelineDecodeTest, PngExifOrientationAndProfileAreHonoured) {
    const Bytes block = makeExif(8);
    // The PNG eXIf chunk holds the bare TIFF data, so the six-byte Exif identifier of the JPEG
    // form is cut off.
    const Bytes tiff(block.begin() + 6, block.end());
    const Bytes icc = makeIccProfile(3000, "RGB ");
    // Upright 48 x 64, stored turned for orientation 8. Limit 32 on the 64 edge halves it to an
    // upright 24 x 32.
    const QByteArray png = makePng(storedFor(quadrants(48, 64), 8), PngKind::rgb, tiff, icc);
    ImagePipeline pipeline;
    UploadResizeSteps steps;
    pipeline.resizeForUpload(png, 32, steps);
    EXPECT_TRUE(steps.hadOrientation);
    ASSERT_TRUE(steps.jpeg);
    const QImage upright = decode(*steps.jpeg);
    EXPECT_EQ(upright.size(), QSize(24, 32));
    expectQuadrants(upright, kQuadrantColours, "png orientation 8");
    const JpegMarkers markers = readJpegMarkers(*steps.jpeg);
    EXPECT_EQ(summarizeExif(markers.exif).orientation, 1);
    EXPECT_EQ(markers.icc, icc);
}

TEST(ImagePipelineDecodeTest, AdobeCmykJpegBecomesRgbWithoutItsCmykProfile) {
    // The input has four colour components and a CMYK profile. The output must have three
    // components and no profile, because the CMYK profile does not describe the converted pixels.
    const QByteArray cmyk = makeCmykJpeg(quadrants(64, 48), makeIccProfile(2000, "CMYK"));
    ASSERT_EQ(readJpegMarkers(cmyk).components, 4);
    ImagePipeline pipeline;
    UploadResizeSteps steps;
    pipeline.resizeForUpload(cmyk, 32, steps);
    ASSERT_TRUE(steps.jpeg);
    const JpegMarkers markers = readJpegMarkers(*steps.jpeg);
    EXPECT_EQ(markers.components, 3);
    EXPECT_TRUE(markers.icc.empty());
    expectQuadrants(decode(*steps.jpeg), kQuadrantColours, "cmyk");
}

TEST(ImagePipelineDecodeTest, GreyJpegStaysGreyWithItsProfile) {
    const Bytes icc = makeIccProfile(1000, "GRAY");
    // A one-component JPEG must stay one-component and keep its grey profile.
    const QByteArray grey = makeJpeg(grayQuadrants(64, 48), {.grayscale = true, .icc = icc});
    ImagePipeline pipeline;
    UploadResizeSteps steps;
    pipeline.resizeForUpload(grey, 32, steps);
    ASSERT_TRUE(steps.jpeg);
    const JpegMarkers markers = readJpegMarkers(*steps.jpeg);
    EXPECT_EQ(markers.components, 1);
    EXPECT_EQ(markers.icc, icc);
    expectQuadrants(
        decode(*steps.jpeg),
        {QColor(0, 0, 0), QColor(85, 85, 85), QColor(170, 170, 170), QColor(255, 255, 255)},
        "grey");
}

TEST(ImagePipelineDecodeTest, ProgressiveJpegIsDecoded) {
    // A progressive, turned photo of upright 640 x 480. Both the upload at 320 and the thumbnail
    // at 64 must come out upright, and 64 on the longer edge gives 64 x 48.
    const QByteArray progressive = taggedPhoto(640, 480, 6, {.progressive = true});
    ASSERT_TRUE(readJpegMarkers(progressive).progressive);
    ImagePipeline pipeline;
    UploadResizeSteps steps;
    pipeline.resizeForUpload(progressive, 320, steps);
    ASSERT_TRUE(steps.jpeg);
    expectQuadrants(decode(*steps.jpeg), kQuadrantColours, "progressive upload");
    const std::optional<QByteArray> thumbnail = pipeline.makeThumbnail(progressive, 64);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(decode(*thumbnail).size(), QSize(64, 48));
    expectQuadrants(decode(*thumbnail), kQuadrantColours, "progressive thumbnail");
}

// --- bad input -----------------------------------------------------------------------------

std::uint32_t crc32(const char* data, std::size_t size) {
    // Bitwise CRC-32 with the reflected polynomial that PNG chunk checksums use. 0u - (crc & 1u)
    // is all ones only when the low bit is set, so the polynomial is applied only then.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= static_cast<std::uint8_t>(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Writes value big endian, the byte order PNG uses for lengths, sizes and CRCs.
void putBig32(QByteArray& bytes, qsizetype at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

QByteArray pngClaiming(std::uint32_t width, std::uint32_t height) {
    QByteArray png = makePng(quadrants(16, 16), PngKind::rgb);
    // IHDR data starts at 16, after the eight-byte signature and the chunk's length and type, so
    // width is at 16 and height at 20.
    putBig32(png, 16, width);
    putBig32(png, 20, height);
    // The CRC at 29 covers the type and the 13 data bytes from 12, 17 bytes in all. It is
    // recomputed so the file fails on its claimed size, not on its checksum.
    putBig32(png, 29, crc32(png.constData() + 12, 17));
    return png;
}

QByteArray jpegClaiming(int width, int height) {
    QByteArray jpeg = makeJpeg(quadrants(16, 16));
    // This depends on makeJpeg writing a baseline SOF0 marker. After the marker come two length
    // bytes and one precision byte, so height sits at +5 and width at +7, both big endian.
    const qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    jpeg[sof + 5] = static_cast<char>(height >> 8);
    jpeg[sof + 6] = static_cast<char>(height & 0xFF);
    jpeg[sof + 7] = static_cast<char>(width >> 8);
    jpeg[sof + 8] = static_cast<char>(width & 0xFF);
    return jpeg;
}

QByteArray withBrokenCrc(QByteArray png, const char* chunk) {
    const qsizetype type = png.indexOf(chunk);
    // Only the low two bytes of the chunk length are read, which is enough for the small chunks
    // used here.
    const auto length = static_cast<qsizetype>(static_cast<std::uint8_t>(png[type - 2]) << 8 |
                                               static_cast<std::uint8_t>(png[type - 1]));
    // The CRC follows the four type bytes and the data; XOR with 0x55 corrupts it without touching
    // anything else.
    png[type + 4 + length] = static_cast<char>(png[type + 4 + length] ^ 0x55);
    return png;
}

QByteArray withTextChunk(QByteArray png) {
    QByteArray chunk("tEXt");
    // Keyword, NUL separator and text make 7 + 1 + 14 = 22 bytes. The size is given explicitly
    // because the NUL would end a C-string length.
    chunk.append("Comment\0made by a test", 22);
    QByteArray framed;
    framed.resize(4);
    // The chunk length counts only the data, not the four type bytes.
    putBig32(framed, 0, static_cast<std::uint32_t>(chunk.size() - 4));
    framed += chunk;
    framed.resize(framed.size() + 4);
    // The CRC covers the type and the data, not the length.
    putBig32(framed, framed.size() - 4,
             crc32(chunk.constData(), static_cast<std::size_t>(chunk.size())));
    png.insert(33, framed); // right after IHDR
    return png;
}

QByteArray jpegWithLoopingExif() {
    Bytes exif = makeExif(6);
    for (std::size_t i = 0; i < 4; ++i) // IFD0's next-directory link points at IFD0
        exif[64 + i] = i == 0 ? 8 : 0;
    return makeJpeg(storedFor(quadrants(64, 48), 6), {.exif = exif});
}

// notAnImage means the pipeline declines the bytes without an error; fails means it throws
// ImagingError; decodes means it produces output despite the damage.
enum class Outcome { notAnImage, fails, decodes };

struct BadInput {
    const char* name;
    std::function<QByteArray()> bytes;
    Outcome outcome;
};

TEST(ImagePipelineBadInputTest, EveryBadInputHasAClearOutcome) {
    const QByteArray photo = makeJpeg(quadrants(640, 480));
    const QByteArray png = makePng(quadrants(64, 48), PngKind::rgb);
    // A broken CRC on the ancillary tEXt chunk must be tolerated, while one on IDAT, the pixel
    // data, is fatal. The GIF is expected to be declined just like plain text.
    const BadInput cases[] = {
        {"zero bytes", [] { return QByteArray(); }, Outcome::notAnImage},
        {"text named .jpg", [] { return QByteArray("this is not a photo at all\n"); },
         Outcome::notAnImage},
        {"GIF", [] { return QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14); },
         Outcome::notAnImage},
        {"JPEG signature only", [] { return QByteArray("\xFF\xD8\xFF", 3); }, Outcome::fails},
        {"JPEG cut in half", [&] { return photo.left(photo.size() / 2); }, Outcome::fails},
        {"JPEG cut before its image data",
         [&] { return photo.left(photo.indexOf(QByteArray("\xFF\xDA", 2))); }, Outcome::fails},
        {"JPEG claiming 50000 x 50000", [] { return jpegClaiming(50000, 50000); }, Outcome::fails},
        {"JPEG claiming 0 rows", [] { return jpegClaiming(640, 0); }, Outcome::fails},
        {"JPEG with looping EXIF directories", jpegWithLoopingExif, Outcome::decodes},
        {"PNG claiming 50000 x 50000", [] { return pngClaiming(50000, 50000); }, Outcome::fails},
        {"PNG cut in half", [&] { return png.left(png.size() / 2); }, Outcome::fails},
        {"PNG signature only", [&] { return png.left(8); }, Outcome::fails},
        {"PNG with a broken IDAT CRC", [&] { return withBrokenCrc(png, "IDAT"); }, Outcome::fails},
        {"PNG with a broken text-chunk CRC",
         [&] { return withBrokenCrc(withTextChunk(png), "tEXt"); }, Outcome::decodes},
    };
    ImagePipeline pipeline;
    for (const BadInput& c : cases) {
        const QByteArray bytes = c.bytes();
        UploadResizeSteps steps;
        switch (c.outcome) {
        case Outcome::notAnImage:
            EXPECT_NO_THROW(pipeline.resizeForUpload(bytes, 16, steps)) << c.name;
            EXPECT_FALSE(steps.decodable) << c.name;
            EXPECT_FALSE(steps.jpeg) << c.name;
            EXPECT_EQ(pipeline.makeThumbnail(bytes), std::nullopt) << c.name;
            break;
        case Outcome::fails:
            EXPECT_THROW(pipeline.resizeForUpload(bytes, 16, steps), ImagingError) << c.name;
            // A call that throws must not leave a JPEG behind in the steps record.
            EXPECT_FALSE(steps.jpeg) << c.name;
            EXPECT_THROW((void)pipeline.makeThumbnail(bytes), ImagingError) << c.name;
            break;
        case Outcome::decodes:
            EXPECT_NO_THROW(pipeline.resizeForUpload(bytes, 16, steps)) << c.name;
            EXPECT_TRUE(steps.jpeg) << c.name;
            // The inner expectation checks that a thumbnail came back; the outer one checks that
            // producing it did not throw.
            EXPECT_NO_THROW(EXPECT_TRUE(pipeline.makeThumbnail(bytes)) << c.name) << c.name;
            break;
        }
    }
    // The pipeline is still good after all of that.
    UploadResizeSteps steps;
    // Same instance after every failure above: a 640 x 480 photo at limit 320 must still come out
    // with correct quadrants.
    pipeline.resizeForUpload(photo, 320, steps);
    ASSERT_TRUE(steps.jpeg);
    expectQuadrants(decode(*steps.jpeg), kQuadrantColours, "after the bad inputs");
}

} // namespace
} // namespace zorvek
