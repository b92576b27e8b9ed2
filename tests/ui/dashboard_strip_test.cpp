/*
 * Loads the tab strip's QML items in a QmlWindow and checks what they show. For a single tab that
 * means the dot colours and the blink. For the top bar it means the scroll buttons and offset as
 * tabs and window width change, and the select and close signals. TopBarTest feeds a TabListModel
 * declared in the same QML. settle() waits out layout and animations, and clicks go to scene
 * coordinates, so input travels through the window as a user's would. State is read through
 * objectName lookups and QML properties, so renaming either breaks these tests.
 */
#include "features/dashboard/presentation/tab_list_model.h"
#include "qml_window.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;
using Dot = TabListModel::Dot;

// Delegates hang in the item tree, not under their view's QObject children.
QList<QQuickItem*> itemsNamed(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> found;
    // Depth-first search over childItems: a matching item is added and its own children are still
    // searched, so nested items with the same name are all found.
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name)
            found.append(child);
        found.append(itemsNamed(child, name));
    }
    return found;
}

TEST(EventTabTest, TheDotsFourStatesAndTheBlink) {
    // One active tab whose dot starts as None, so the dot starts hidden.
    QmlWindow qml(R"(
        EventTab { objectName: "tab"; index: 0; label: "Wedding - Ceremony"; tabId: "t1"
                   active: true; dot: TabListModel.None }
    )");
    auto* tab = qml.find("tab");
    ASSERT_NE(tab, nullptr);
    auto* dot = tab->findChild<QQuickItem*>(u"tabDot"_s);
    ASSERT_NE(dot, nullptr);
    // QML holds dot as an int, so the enum value is cast before being set.
    const auto setDot = [&](Dot value) { tab->setProperty("dot", static_cast<int>(value)); };
    const auto color = [&] { return dot->property("color").value<QColor>(); };
    const auto blinking = [&] { return tab->property("blinking").toBool(); };

    EXPECT_FALSE(dot->isVisible()) << "not watching: no dot";
    // Checks the active tab's background colour and its fixed 200×44 size.
    EXPECT_EQ(tab->property("color").value<QColor>(), QColor(0xF4, 0xF7, 0xF9)) << "active";
    EXPECT_EQ(tab->width(), 200);
    EXPECT_EQ(tab->height(), 44);

    setDot(Dot::Idle);
    EXPECT_TRUE(dot->isVisible());
    EXPECT_EQ(color(), QColor(0x62, 0xC5, 0x54));
    EXPECT_FALSE(blinking());
    EXPECT_DOUBLE_EQ(dot->opacity(), 1.0);

    // Of the states set here, only Uploading turns blinking on.
    setDot(Dot::Uploading);
    EXPECT_EQ(color(), QColor(0xFF, 0x98, 0x00));
    EXPECT_TRUE(blinking());
    // Half-way down the first 800 ms the dot is visibly fainter, never below a quarter.
    QTest::qWait(400);
    EXPECT_LT(tab->property("blink").toDouble(), 0.9);
    EXPECT_LT(dot->opacity(), 0.95);
    EXPECT_GE(dot->opacity(), 0.25);

    // Leaving Uploading stops the blink and resets both blink and opacity to exactly 1, not to
    // wherever the animation stood.
    setDot(Dot::Error);
    EXPECT_EQ(color(), QColor(0xDC, 0x36, 0x2E));
    EXPECT_FALSE(blinking()) << "stopped";
    EXPECT_DOUBLE_EQ(tab->property("blink").toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(dot->opacity(), 1.0);

    // Going from Uploading straight to None also stops the blink, hides the dot and resets blink
    // to 1.
    setDot(Dot::Uploading);
    EXPECT_TRUE(blinking());
    setDot(Dot::None);
    EXPECT_FALSE(blinking());
    EXPECT_FALSE(dot->isVisible());
    EXPECT_DOUBLE_EQ(tab->property("blink").toDouble(), 1.0);
}

// The strip on a model of its own; the window's width decides what fits.
class TopBarTest : public ::testing::Test {
protected:
    // A 640×200 window; the bar follows the window's width through parent.width.
    TopBarTest()
        : qml(R"(
            TabListModel { id: tabs; objectName: "tabs" }
            DashboardTopBar { objectName: "bar"; width: parent.width; tabs: tabs }
        )",
              640, 200) {}

    // These helpers dereference find results, so each test first asserts isValid().
    TabListModel& tabs() { return *qml.find<TabListModel>("tabs"); }
    QQuickItem& bar() { return *qml.find("bar"); }
    bool showsLeft() { return qml.find("scrollLeftButton")->isVisible(); }
    bool showsRight() { return qml.find("scrollRightButton")->isVisible(); }
    double offset() { return bar().property("scrollOffset").toDouble(); }

    // Tab i gets the id "t<i>" and the label "Tab <i>"; only the first tab is active.
    void setTabs(int count) {
        QList<TabListModel::Row> rows;
        for (int i = 0; i < count; ++i)
            rows.append({.tabId = u"t%1"_s.arg(i), .label = u"Tab %1"_s.arg(i), .active = i == 0});
        tabs().apply(rows);
        settle();
    }
    // Layout, the deferred scroll-state update and a running scroll animation all finish.
    void settle() {
        // grabWindow renders the scene, which makes pending polish and layout run before the final
        // short wait.
        QTest::qWait(260);
        qml.window().grabWindow();
        QTest::qWait(20);
    }
    void click(const char* name) {
        // Clicks the centre of the item's scene rectangle, then settles so the scroll animation
        // has ended before the next check.
        const QRectF rect = QmlWindow::sceneRect(*qml.find(name));
        QTest::mouseClick(&qml.window(), Qt::LeftButton, {}, rect.center().toPoint());
        settle();
    }

    QmlWindow qml;
};

TEST_F(TopBarTest, WithNoTabsOnlyTheProfileButtonSeparatorAndAddButtonShow) {
    ASSERT_TRUE(qml.isValid());
    settle();
    EXPECT_TRUE(qml.find("profileButton")->isVisible());
    EXPECT_TRUE(qml.find("addTabButton")->isVisible());
    EXPECT_TRUE(itemsNamed(&bar(), u"eventTab"_s).isEmpty());
    EXPECT_FALSE(showsLeft());
    EXPECT_FALSE(showsRight());
    EXPECT_EQ(bar().height(), 44);
}

TEST_F(TopBarTest, ScrollButtonsFollowTheTabsTheScrollAndTheWindowWidth) {
    ASSERT_TRUE(qml.isValid());
    setTabs(2);
    EXPECT_FALSE(showsLeft());
    EXPECT_FALSE(showsRight()) << "two tabs fit in 640 px";

    setTabs(3);
    EXPECT_FALSE(showsLeft());
    EXPECT_TRUE(showsRight()) << "the third overflows";

    // Scrolled right step by step (the left button, once shown, narrows the row) up to the end,
    // clamped there, where only the left button stays.
    auto* row = qml.find("tabRow");
    // The step count is capped so a right button that never hides cannot loop forever; the loop
    // ends when the right button hides.
    for (int steps = 0; showsRight() && steps < 5; ++steps)
        click("scrollRightButton");
    EXPECT_TRUE(showsLeft());
    EXPECT_FALSE(showsRight());
    // At the end, the offset equals contentWidth minus the visible row width, within half a pixel.
    EXPECT_NEAR(offset(), row->property("contentWidth").toDouble() - row->width(), 0.5)
        << "clamped to the end, not past it";

    // A narrower window lengthens the range: the right button comes back.
    qml.window().setWidth(480);
    settle();
    EXPECT_TRUE(showsLeft());
    EXPECT_TRUE(showsRight());

    // Wide enough for everything: no button, and the row is back at its start.
    qml.window().setWidth(1400);
    settle();
    EXPECT_FALSE(showsLeft());
    EXPECT_FALSE(showsRight());
    // Once everything fits, the offset falls back to exactly zero.
    EXPECT_DOUBLE_EQ(offset(), 0.0);

    // Back to narrow, scrolled to the end, then tabs closed until they fit again.
    qml.window().setWidth(640);
    setTabs(6);
    for (int steps = 0; showsRight() && steps < 10; ++steps)
        click("scrollRightButton");
    EXPECT_FALSE(showsRight());
    // Cutting the tabs to two while scrolled to the end brings the offset back so neither button
    // shows.
    setTabs(2);
    EXPECT_FALSE(showsLeft());
    EXPECT_FALSE(showsRight());
}

TEST_F(TopBarTest, ScrollingLeftStepsBackAndClampsAtTheStart) {
    ASSERT_TRUE(qml.isValid());
    setTabs(8);
    click("scrollRightButton");
    click("scrollRightButton");
    // Each click moves 200 px here, one tab width: two right clicks give 400, and two left clicks
    // return to 0.
    EXPECT_NEAR(offset(), 400.0, 0.5);
    click("scrollLeftButton");
    EXPECT_NEAR(offset(), 200.0, 0.5);
    click("scrollLeftButton");
    EXPECT_NEAR(offset(), 0.0, 0.5);
    EXPECT_FALSE(showsLeft());
    EXPECT_TRUE(showsRight());
}

TEST_F(TopBarTest, TapsSelectAndCloseByIndex) {
    ASSERT_TRUE(qml.isValid());
    setTabs(2);
    QSignalSpy selects(&bar(), SIGNAL(select(int)));
    QSignalSpy closes(&bar(), SIGNAL(close(int)));
    const QList<QQuickItem*> items = itemsNamed(&bar(), u"eventTab"_s);
    ASSERT_EQ(items.size(), 2);
    // Items in the tree need not be in index order, so the tab with index 1 is picked by its
    // property.
    QQuickItem* second = items[0]->property("index").toInt() == 1 ? items[0] : items[1];

    const QRectF tab = QmlWindow::sceneRect(*second);
    QTest::mouseClick(&qml.window(), Qt::LeftButton, {}, tab.center().toPoint());
    const QRectF mark = QmlWindow::sceneRect(*second->findChild<QQuickItem*>(u"tabCloseButton"_s));
    // The close mark sits inside the tab; the spies show that clicking it closes the tab without
    // selecting it.
    QTest::mouseClick(&qml.window(), Qt::LeftButton, {}, mark.center().toPoint());

    ASSERT_EQ(selects.size(), 1) << "the close mark does not select";
    // The signals carry the tab's index, not its id.
    EXPECT_EQ(selects[0][0].toInt(), 1);
    ASSERT_EQ(closes.size(), 1);
    EXPECT_EQ(closes[0][0].toInt(), 1);
}

} // namespace
} // namespace zorvek
