/*
 * Checks hasDisplay and noDisplayReason against environments built from scratch for each case, so
 * the real environment of the test run plays no part. The table shows a non-blank DISPLAY or
 * WAYLAND_DISPLAY counting as a display, and QT_QPA_PLATFORM counting when it names offscreen,
 * minimal or vnc, in any letter case, with options after a colon or anywhere in a semicolon list.
 * An empty value, xcb or wayland alone, or a longer word merely containing offscreen do not.
 */
#include "core/platform/display.h"

#include <gtest/gtest.h>

using namespace zorvek;

namespace {

struct DisplayCase {
    const char* what;
    QList<std::pair<const char*, const char*>> variables;
    bool expected;
};

TEST(DisplayTest, DisplayIsFoundFromTheEnvironment) {
    const QList<DisplayCase> cases = {
        {"nothing set", {}, false},
        {"X11", {{"DISPLAY", ":0"}}, true},
        {"Wayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, true},
        {"both", {{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", "wayland-1"}}, true},
        {"set but empty", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", "  "}}, false},
        {"offscreen", {{"QT_QPA_PLATFORM", "offscreen"}}, true},
        {"minimal", {{"QT_QPA_PLATFORM", "minimal"}}, true},
        {"vnc with options", {{"QT_QPA_PLATFORM", "vnc:size=800x600"}}, true},
        {"upper case", {{"QT_QPA_PLATFORM", "OffScreen"}}, true},
        {"fallback list", {{"QT_QPA_PLATFORM", "xcb;offscreen"}}, true},
        {"xcb without display", {{"QT_QPA_PLATFORM", "xcb"}}, false},
        {"wayland list without display", {{"QT_QPA_PLATFORM", "wayland;xcb"}}, false},
        {"xcb with display", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":0"}}, true},
        {"empty platform", {{"QT_QPA_PLATFORM", ""}}, false},
        {"name only contains offscreen", {{"QT_QPA_PLATFORM", "notoffscreen"}}, false},
    };
    for (const DisplayCase& test : cases) {
        SCOPED_TRACE(test.what);
        // An empty QProcessEnvironment, filled only with the variables of this case.
        QProcessEnvironment environment;
        for (const auto& [name, value] : test.variables)
            environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
        EXPECT_EQ(hasDisplay(environment), test.expected);
        // A reason exactly when there is no display, and one that names the way out.
        const QString reason = noDisplayReason(environment);
        // A reason is expected exactly when there is no display, and it must name DISPLAY and fit
        // on one line.
        EXPECT_EQ(reason.isEmpty(), test.expected);
        if (!test.expected) {
            EXPECT_TRUE(reason.contains(QStringLiteral("DISPLAY")));
            EXPECT_FALSE(reason.contains(QLatin1Char('\n')));
        }
    }
}

} // namespace
