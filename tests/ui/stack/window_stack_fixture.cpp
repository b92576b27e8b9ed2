/*
 * Builds the whole program for each stack test. SetUp finds the local stack, loads its settings
 * and creates a container whose paths lie under the test's folder, then loads and exposes the main
 * window. The helpers find QML items by object name, click at their centres with real mouse events
 * and run the demo sign-in and album-picker flows. Every helper goes through window, container or
 * stack, so SetUp must have passed first. TearDown undoes the setup in reverse order.
 */
#include "window_stack_fixture.h"

#include "app/app_engine.h"
#include "app/item_tree.h"
#include "core/config/settings_loader.h"
#include "features/onboarding/controller/onboarding_controller.h"

#include <QDir>
#include <QGuiApplication>
#include <QTest>

#include <variant>

namespace zorvek::test {

using namespace Qt::StringLiterals;

void WindowStackFixture::SetUp() {
    QString error;
    stack = findLocalStack(&error);
    ASSERT_TRUE(stack) << error.toStdString();
    const SettingsResult loaded = loadSettingsFile(stack->configPath);
    ASSERT_TRUE(std::holds_alternative<Settings>(loaded));
    quitOnLastWindowClosed = QGuiApplication::quitOnLastWindowClosed();
    // Turned off so a window closing mid-test, as it does after an update, does not quit the
    // application; TearDown restores the saved setting.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    const AppPaths paths{.documents = dir.filePath(u"Documents"_s),
                         .temp = dir.filePath(u"tmp"_s),
                         .data = dir.filePath(u"data"_s)};
    QDir().mkpath(*paths.documents);
    QDir().mkpath(paths.temp);
    container = std::make_unique<AppContainer>(std::get<Settings>(loaded), paths);
    // The tour would cover the window these tests drive; it has its own tests.
    container->preferences().setBool(OnboardingController::seenKey, true);
    engine = std::make_unique<QQmlApplicationEngine>();
    window = loadMainWindow(*engine, *container);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
}

void WindowStackFixture::TearDown() {
    // The engine goes first, so the QML window is gone before the container it binds to.
    engine.reset();
    if (container) {
        // An upload still on its way holds the container's slot coordinator: a test that
        // stopped half-way lets its uploads end before the container goes.
        container->disposeAllTabs();
        // Waits up to 120 s for the coordinator's active total to reach zero.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return container->uploadSlotCoordinator().activeTotal() == 0; }, 120000));
    }
    container.reset();
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosed);
}

QQuickItem* WindowStackFixture::find(const char* name) const {
    return findIn(window->contentItem(), name);
}

QQuickItem* WindowStackFixture::findIn(QQuickItem* root, const char* name) {
    return root ? findItemInTree(root, QString::fromLatin1(name)) : nullptr;
}

// An item counts as shown only when it and every ancestor are visible with non-zero opacity. An
// item inside a parent faded to opacity 0 is not shown even though its own visible is true, and
// null gives false.
bool WindowStackFixture::shown(const QQuickItem* item) {
    for (const QQuickItem* at = item; at != nullptr; at = at->parentItem())
        if (!at->isVisible() || at->opacity() == 0.0)
            return false;
    return item != nullptr;
}

bool WindowStackFixture::waitForItem(const char* name, int ms) const {
    return QTest::qWaitFor(
        [&] {
            QQuickItem* item = find(name);
            // Unlike shown, only the item's own visible flag is checked, not its ancestors or its
            // opacity.
            return item != nullptr && item->isVisible();
        },
        ms);
}

void WindowStackFixture::click(const char* name) const {
    QQuickItem* item = find(name);
    ASSERT_NE(item, nullptr) << name;
    click(item);
}

void WindowStackFixture::click(QQuickItem* item) const {
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isVisible()) << item->objectName().toStdString();
    // The grab forces a render, so the item's position is current before its centre is mapped.
    window->grabWindow();
    // The scene coordinates of a QQuickWindow's items are window coordinates, which is what
    // QTest::mouseClick takes.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

void WindowStackFixture::signInDemo() {
    ASSERT_TRUE(waitForItem("loginForm"));
    // The text is set directly on the fields rather than typed.
    find("emailField")->setProperty("text", stack->stackValue(u"demo_email"_s));
    find("passwordField")->setProperty("text", stack->stackValue(u"demo_password"_s));
    click("loginButton");
    ASSERT_TRUE(waitForItem("tabContent", 30000)) << "the dashboard with its first tab";
    ASSERT_NE(dashboard(), nullptr);
}

void WindowStackFixture::pickSection(const QString& search, const char* sectionItem) {
    ASSERT_TRUE(waitForItem("onboarding.albumPicker"));
    click("onboarding.albumPicker");
    ASSERT_TRUE(waitForItem("albumSearchField"));
    find("albumSearchField")->setProperty("text", search);
    ASSERT_TRUE(waitForItem(sectionItem)) << sectionItem;
    click(sectionItem);
    click("pickerSave");
}

DashboardViewModel* WindowStackFixture::dashboard() const {
    // The dashboard view model is read from the root object named zorvekApp; it is null before
    // sign-in has created the dashboard.
    QObject* shell = window->findChild<QObject*>(u"zorvekApp"_s);
    return shell ? shell->property("dashboard").value<DashboardViewModel*>() : nullptr;
}

QStringList WindowStackFixture::stripLabels() const {
    QStringList labels;
    for (const TabListModel::Row& row : dashboard()->tabs()->rows())
        labels << row.label;
    return labels;
}

} // namespace zorvek::test
