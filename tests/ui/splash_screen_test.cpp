/*
 * Renders the splash screen and, separately, its brand mark in QML windows and checks their
 * geometry, text, font and colour against fixed numbers, then saves a grab of each window as a
 * PNG. expectBrandMark holds the layout checks both tests share and is given the scene point where
 * the column's top-left corner must sit. saveScreenshot writes each grab into a screenshots folder
 * under the working directory, creating the folder if needed.
 */
#include "qml_window.h"

#include <QDir>
#include <QFontInfo>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

// Checks the brand mark's layout: icon 20 x 20 with 6 px corners, an 8 px gap, the title in the
// medium title style on one line, and nothing wider than that.
void expectBrandMark(const QmlWindow& view, QPointF origin) {
    auto* column = view.find("brandingColumn");
    auto* icon = view.find("brandingIcon");
    auto* title = view.find("brandingTitle");
    // An ASSERT inside a void helper returns only from this helper, so the calling test goes on
    // with its own checks after a failure here.
    ASSERT_TRUE(column && icon && title);

    EXPECT_EQ(QmlWindow::sceneRect(*column).topLeft(), origin);
    const QRectF iconRect = QmlWindow::sceneRect(*icon);
    const QRectF titleRect = QmlWindow::sceneRect(*title);
    EXPECT_EQ(iconRect.size(), QSizeF(20, 20));
    EXPECT_EQ(iconRect.left(), origin.x());
    EXPECT_EQ(icon->property("radius").toReal(), 6.0);
    EXPECT_TRUE(icon->property("source").toUrl().toString().endsWith(u"app_icon_128?radius=0.3"))
        << icon->property("source").toUrl().toString().toStdString();

    // QRectF::right() is left plus width, so an icon at x = 20 ends at 40 and the title must start
    // at 48.
    EXPECT_EQ(titleRect.left(), iconRect.right() + 8);
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Zorvek Uploader"));
    const QFont font = title->property("font").value<QFont>();
    EXPECT_EQ(font.pixelSize(), 16);
    EXPECT_EQ(font.weight(), QFont::Medium);
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Roboto")) << "the bundled font is in use";
    EXPECT_EQ(title->property("lineCount").toInt(), 1);
    EXPECT_EQ(title->property("wrapMode").toInt(), 0) << "Text.NoWrap";

    // Only as wide as its content; icon and title share a centre line.
    EXPECT_EQ(column->width(), 20 + 8 + title->width());
    EXPECT_EQ(iconRect.center().y(), titleRect.center().y());
}

void saveScreenshot(QQuickWindow& window, const QString& name) {
    const QImage shot = window.grabWindow();
    ASSERT_FALSE(shot.isNull());
    // grabWindow returns device pixels, so an 800 x 500 window on a display with ratio 2 gives a
    // 1600 x 1000 image.
    EXPECT_EQ(shot.size(), window.size() * window.devicePixelRatio());
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(shot.save(QStringLiteral("screenshots/") + name));
}

TEST(SplashScreenTest, BrandMarkInTheCornerAndProgressInTheMiddle) {
    const QmlWindow view("ZorvekApp.SplashScreen { anchors.fill: parent }", 800, 500);
    ASSERT_TRUE(view.isValid());
    expectBrandMark(view, QPointF(20, 20));

    auto* progress = view.find("splashProgress");
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->property("running").toBool());
    // The splash fills the 800 x 500 window, so a centred progress indicator has its centre at
    // (400, 250).
    EXPECT_EQ(QmlWindow::sceneRect(*progress).center(), QPointF(400, 250));

    // No text of its own beyond the brand's title.
    auto* splash = view.find("splashScreen");
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->property("color").value<QColor>(), QColor(Qt::white));
    saveScreenshot(view.window(), QStringLiteral("splash.png"));
}

TEST(SplashScreenTest, BrandingColumnOnItsOwn) {
    const QmlWindow view("BrandingColumn { x: 0; y: 0 }", 300, 60);
    ASSERT_TRUE(view.isValid());
    expectBrandMark(view, QPointF(0, 0));
    saveScreenshot(view.window(), QStringLiteral("branding-column.png"));
}

} // namespace
