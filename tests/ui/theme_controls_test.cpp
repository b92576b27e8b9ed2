/*
 * Builds small QML scenes through QmlWindow and checks the themed controls against exact sizes,
 * fonts and colours. The button test walks three variants and, for each, hovers and presses the
 * centre to show that the colours and opacity stay as they were at rest. The text-field test
 * reuses one field for four focus and error states. Each case sets both the error text and the
 * focus afresh, then checks the underline's thickness, colour and position and where the error
 * line sits.
 */
#include "qml_window.h"

#include <QColor>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The named property's QVariant is converted to QColor; a missing or non-colour property gives an
// invalid QColor, which fails any comparison below.
QColor colorOf(const QQuickItem* item, const char* property = "color") {
    return item->property(property).value<QColor>();
}

// Reference colours are compared exactly with EXPECT_EQ, so the theme must produce these RGB
// values at full opacity.
const QColor nearBlack(0x1C, 0x1B, 0x1F);
const QColor red(0xD3, 0x2F, 0x2F);
const QColor fill(0xF7, 0xF7, 0xF7);

TEST(ThemeControlsTest, ButtonsArePillsFortyPixelsHighThatNeverHighlight) {
    const QmlWindow view(R"(
        Column {
            x: 10; y: 10; spacing: 10
            AppButton { objectName: "filled"; text: "Upload" }
            AppButton { objectName: "outlined"; text: "Cancel"; variant: AppButton.Outlined }
            AppButton { objectName: "text"; text: "Forgot password?"; variant: AppButton.Text }
        })");
    ASSERT_TRUE(view.isValid());

    // One row per variant: its object name, the expected background colour, the border width in
    // pixels and the label colour.
    const struct {
        const char* name;
        QColor background;
        int border;
        QColor label;
    } cases[] = {{"filled", nearBlack, 0, Qt::white},
                 {"outlined", Qt::transparent, 1, nearBlack},
                 {"text", Qt::transparent, 0, nearBlack}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* button = view.find(c.name);
        ASSERT_NE(button, nullptr);
        auto* background = button->findChild<QQuickItem*>(QStringLiteral("buttonBackground"));
        auto* label = button->findChild<QQuickItem*>(QStringLiteral("buttonLabel"));
        // An ASSERT here returns from the whole test, so the remaining variants are skipped.
        ASSERT_TRUE(background && label);

        EXPECT_EQ(button->height(), 40);
        // A radius of half the 40-pixel height rounds both ends fully.
        EXPECT_EQ(background->property("radius").toReal(), 20) << "pill-shaped";
        const QFont font = label->property("font").value<QFont>();
        EXPECT_EQ(font.pixelSize(), 14);
        EXPECT_EQ(font.weight(), QFont::Medium);
        EXPECT_EQ(background->property("border").value<QObject*>()->property("width").toInt(),
                  c.border);

        // Hover and press change nothing on screen.
        const QPoint centre = QmlWindow::sceneRect(*button).center().toPoint();
        QTest::mouseMove(&view.window(), centre);
        QTest::mousePress(&view.window(), Qt::LeftButton, {}, centre);
        // Confirms the press reached the button; without it, unchanged colours would prove
        // nothing.
        EXPECT_TRUE(button->property("pressed").toBool());
        EXPECT_EQ(colorOf(background), c.background);
        EXPECT_EQ(colorOf(label), c.label);
        EXPECT_EQ(background->opacity(), 1.0);
        // Released so that the next variant starts with no button held.
        QTest::mouseRelease(&view.window(), Qt::LeftButton, {}, centre);
    }
}

TEST(ThemeControlsTest, TextFieldUnderlineFollowsFocusAndError) {
    const QmlWindow view(R"(
        Column {
            x: 10; y: 10; spacing: 10
            AppTextField { objectName: "email"; label: "Email" }
            AppTextField { objectName: "other" }
        })");
    ASSERT_TRUE(view.isValid());
    auto* field = view.find("email");
    ASSERT_NE(field, nullptr);
    auto* underline = field->findChild<QQuickItem*>(QStringLiteral("fieldUnderline"));
    auto* background = field->findChild<QQuickItem*>(QStringLiteral("fieldFill"));
    auto* label = field->findChild<QQuickItem*>(QStringLiteral("fieldLabel"));
    ASSERT_TRUE(underline && background && label);

    // The resting look, which does not depend on focus or error.
    EXPECT_EQ(colorOf(background), fill);
    EXPECT_EQ(field->property("leftPadding").toReal(), 16);
    EXPECT_EQ(field->property("bottomPadding").toReal(), 8);
    EXPECT_EQ(label->property("font").value<QFont>().pixelSize(), 12);
    EXPECT_EQ(colorOf(label), QColor(0x65, 0x63, 0x69));

    // At rest the underline has the fill's colour, so it does not show against the fill; an error
    // keeps it red whether or not the field has focus.
    const struct {
        const char* state;
        bool focused;
        const char* error;
        int width;
        QColor color;
    } cases[] = {{"at rest", false, "", 1, fill},
                 {"focused", true, "", 2, nearBlack},
                 {"error", false, "Enter a valid email.", 1, red},
                 {"error, focused", true, "Enter a valid email.", 2, red}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // An empty string clears the error.
        field->setProperty("errorText", QString::fromLatin1(c.error));
        if (c.focused)
            field->forceActiveFocus();
        else
            view.find("other")->forceActiveFocus();
        EXPECT_EQ(underline->height(), c.width);
        EXPECT_EQ(colorOf(underline), c.color);
        // The underline closes the filled area, with the error's line, if any, below it.
        EXPECT_EQ(underline->y() + underline->height(), background->height());
        auto* error = field->findChild<QQuickItem*>(QStringLiteral("fieldError"));
        // The error line shows exactly when the case has error text.
        EXPECT_EQ(error->isVisible(), *c.error != '\0');
        if (error->isVisible()) {
            // The error line lies between the bottom of the fill and the bottom of the field.
            EXPECT_GE(error->y(), background->height());
            EXPECT_LE(error->y() + error->height(), field->height());
        }
    }
}

} // namespace
