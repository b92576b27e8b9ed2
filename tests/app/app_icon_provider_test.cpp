/*
 * Tests AppIconProvider::requestImage. An id names an icon under :/assets/icon, and an optional
 * "?color=" or "?radius=" query tints it or rounds its corners. The image comes back at the
 * requested size, or 20x20 when none is given. The tests check that 1x and 2x files exist for
 * every interface icon and that 40 px is drawn from the 2x rendition. They also check that unknown
 * or malformed ids give a null image.
 */
#include "app/theme/app_icon_provider.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

using namespace zorvek;

namespace {

// Every icon the screens ask for by name.
const char* const interfaceIcons[] = {"close",
                                      "add",
                                      "search",
                                      "help",
                                      "log-out",
                                      "delete",
                                      "arrow-up",
                                      "arrow-down",
                                      "arrow-left",
                                      "arrow-right",
                                      "radio-check",
                                      "radio-uncheck",
                                      "radio-min-check",
                                      "check",
                                      "calendar",
                                      "list-selected",
                                      "list-unselected",
                                      "grid-view-selected",
                                      "grid-view-unselected",
                                      "upload-status-uploaded",
                                      "upload-status-failed",
                                      "upload-status-failed-retry",
                                      "google",
                                      "apple",
                                      "eye",
                                      "eye-off",
                                      "person",
                                      "warning",
                                      "image",
                                      "add-photo"};

// Counts pixels with any coverage at all, used to reject icons that render almost blank.
int opaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return count;
}

class AppIconProviderTest : public ::testing::Test {
protected:
    // The default request is 20x20, the 1x size; whenever an image comes back, the size reported
    // through the out parameter must equal the image's own size.
    QImage request(const QString& id, QSize requested = QSize(20, 20)) {
        QSize size;
        QImage image = provider.requestImage(id, &size, requested);
        if (!image.isNull()) {
            EXPECT_EQ(size, image.size());
        }
        return image;
    }

    AppIconProvider provider;
};

TEST_F(AppIconProviderTest, EveryInterfaceIconIsBuiltAtOneAndTwoTimes) {
    for (const char* name : interfaceIcons) {
        SCOPED_TRACE(name);
        // Each name needs a 20 px PNG and a 40 px @2x PNG in the resources, and must be served at
        // 20x20 with more than 20 visible pixels.
        const QString base = QStringLiteral(":/assets/icon/") + QLatin1String(name);
        EXPECT_EQ(QImage(base + QStringLiteral(".png")).size(), QSize(20, 20));
        EXPECT_EQ(QImage(base + QStringLiteral("@2x.png")).size(), QSize(40, 40));
        const QImage served = request(QLatin1String(name));
        EXPECT_EQ(served.size(), QSize(20, 20));
        EXPECT_GT(opaquePixels(served), 20) << "an icon that draws next to nothing";
    }
    // The app icon is not in the list but must also ship at 128 and 256 px.
    EXPECT_EQ(QImage(QStringLiteral(":/assets/icon/app_icon_128.png")).size(), QSize(128, 128));
    EXPECT_EQ(QImage(QStringLiteral(":/assets/icon/app_icon_128@2x.png")).size(), QSize(256, 256));
}

TEST_F(AppIconProviderTest, ServesTheRequestedSizeFromTheSharperRendition) {
    const struct {
        QSize requested;
        QSize served;
    } cases[] = {{{16, 16}, {16, 16}}, {{18, 18}, {18, 18}}, {{40, 40}, {40, 40}},
                 {{64, 64}, {64, 64}}, {{-1, -1}, {20, 20}}, {{24, -1}, {24, 24}}};
    // -1 in both dimensions gives the 20x20 default, while 24 by -1 takes the width for both sides
    // and gives 24x24.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.requested.width() << "x" << c.requested.height());
        EXPECT_EQ(request(QStringLiteral("search"), c.requested).size(), c.served);
    }
    // 40 px comes from the 2x drawing, not from 20 px blown up: its strokes stay sharp, so
    // fewer pixels are only partly covered.
    const auto partial = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const int alpha = qAlpha(image.pixel(x, y));
                count += alpha > 0 && alpha < 255 ? 1 : 0;
            }
        return count;
    };
    // The comparison image is the 1x file smoothly scaled to 40x40, which spreads each edge over
    // more half-covered pixels than a true 2x drawing has.
    const QImage sharp = request(QStringLiteral("close"), {40, 40});
    const QImage blown = QImage(QStringLiteral(":/assets/icon/close.png"))
                             .scaled(40, 40, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LT(partial(sharp), partial(blown));
}

TEST_F(AppIconProviderTest, ALargerSizeIsDrawnAcrossTheWholeSquare) {
    // At each side the icon must fill the whole square rather than sit 20 px in a corner, so more
    // than side/2 pixels of the lower-right quarter are drawn, for example more than 16 at side
    // 32.
    for (const int side : {24, 32, 40}) {
        SCOPED_TRACE(side);
        const QImage image = request(QStringLiteral("radio-uncheck"), {side, side});
        ASSERT_EQ(image.size(), QSize(side, side));
        // The ring reaches into the lower right quarter, as it does at 20 px.
        int lowerRight = 0;
        for (int y = side / 2; y < side; ++y)
            for (int x = side / 2; x < side; ++x)
                lowerRight += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        EXPECT_GT(lowerRight, side / 2);
    }
}

TEST_F(AppIconProviderTest, AColourFillsTheShapeAndNothingElse) {
    const QImage plain = request(QStringLiteral("upload-status-uploaded"));
    // %23 is the URL encoding of '#', so this query asks for the colour #D32F2F.
    const QImage tinted = request(QStringLiteral("upload-status-uploaded?color=%23D32F2F"));
    ASSERT_FALSE(tinted.isNull());
    bool sawGreen = false;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            const QColor before = plain.pixelColor(x, y);
            const QColor after = tinted.pixelColor(x, y);
            // Tinting must keep every pixel's alpha, and every fully opaque pixel becomes exactly
            // the requested colour; the plain render must show green somewhere, proving the tint
            // changed it.
            ASSERT_EQ(after.alpha(), before.alpha()) << x << "," << y;
            sawGreen = sawGreen || (before.alpha() == 255 && before.green() > before.red());
            if (after.alpha() == 255) {
                ASSERT_EQ(after.rgb(), QColor(0xD3, 0x2F, 0x2F).rgb()) << x << "," << y;
            }
        }
    }
    EXPECT_TRUE(sawGreen) << "untinted, the icon keeps its own colours";

    // A colour with an alpha channel in #AARRGGBB form is accepted too.
    const QImage translucent = request(QStringLiteral("check?color=%2380FFFFFF"));
    EXPECT_FALSE(translucent.isNull());
}

TEST_F(AppIconProviderTest, RoundedCornersAreCutAtTheGivenFraction) {
    // The 128 px app icon is scaled down to the default 20x20; unrounded, its corner pixel is
    // fully opaque.
    const QImage square = request(QStringLiteral("app_icon_128"));
    const QImage rounded = request(QStringLiteral("app_icon_128?radius=0.3"));
    ASSERT_EQ(rounded.size(), QSize(20, 20));
    EXPECT_EQ(qAlpha(square.pixel(0, 0)), 255);
    // The radius is a fraction of the side, and all four corner pixels must be fully cut away.
    for (const QPoint corner : {QPoint(0, 0), QPoint(19, 0), QPoint(0, 19), QPoint(19, 19)})
        EXPECT_EQ(qAlpha(rounded.pixel(corner)), 0) << corner.x() << "," << corner.y();
    // 6 px corners: one pixel in along the edge is still cut, the middle of an edge is not.
    EXPECT_LT(qAlpha(rounded.pixel(1, 0)), 128);
    EXPECT_EQ(qAlpha(rounded.pixel(10, 0)), 255);
    EXPECT_EQ(qAlpha(rounded.pixel(10, 10)), 255);
}

TEST_F(AppIconProviderTest, BadRequestsGiveNoImage) {
    // Refused are an unknown name, a path escape, wrong case, an empty id, an unparsable colour, a
    // radius of 2 or a word, and a full resource path. Each of these gives a null image.
    for (const char* id : {"no-such-icon", "../icon/close", "Close", "", "close?color=notacolour",
                           "close?radius=2", "close?radius=wide", ":/assets/icon/close"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(request(QLatin1String(id)).isNull());
    }
}

} // namespace
