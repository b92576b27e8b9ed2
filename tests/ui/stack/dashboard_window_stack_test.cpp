// The whole window on the local stack, driven through its QML by object names: the demo account
// signs in through the login form, adds a tab, picks its album and section through the picker
// and signs out through the profile menu.
#include "app/app_engine.h"
#include "app/item_tree.h"
#include "core/async/sync_wait.h"
#include "core/config/settings_loader.h"
#include "core/local/app_database.h"
#include "core/local/tab_dao.h"
#include "features/app_container/app_container.h"
#include "features/auth/controller/auth_controller.h"
#include "features/dashboard/presentation/dashboard_view_model.h"
#include "features/onboarding/controller/onboarding_controller.h"
#include "support/local_stack.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <variant>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

class DashboardWindowStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        stack = test::findLocalStack(&error);
        ASSERT_TRUE(stack) << error.toStdString();
        const SettingsResult loaded = loadSettingsFile(stack->configPath);
        ASSERT_TRUE(std::holds_alternative<Settings>(loaded));
        quitOnLastWindowClosed = QGuiApplication::quitOnLastWindowClosed();
        QGuiApplication::setQuitOnLastWindowClosed(false);
        const AppPaths paths{.documents = dir.filePath(u"Documents"_s),
                             .temp = dir.filePath(u"tmp"_s),
                             .data = dir.filePath(u"data"_s)};
        QDir().mkpath(*paths.documents);
        QDir().mkpath(paths.temp);
        container = std::make_unique<AppContainer>(std::get<Settings>(loaded), paths);
        // The tour would cover the window this test drives; it has its own tests.
        container->preferences().setBool(OnboardingController::seenKey, true);
        engine = std::make_unique<QQmlApplicationEngine>();
        window = loadMainWindow(*engine, *container);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    void TearDown() override {
        engine.reset();
        container.reset();
        QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosed);
    }

    QQuickItem* find(const char* name) const {
        return findItemInTree(window->contentItem(), QString::fromLatin1(name));
    }
    bool waitForItem(const char* name, int ms = 20000) const {
        return QTest::qWaitFor(
            [&] {
                QQuickItem* item = find(name);
                return item != nullptr && item->isVisible();
            },
            ms);
    }
    void click(const char* name) const {
        QQuickItem* item = find(name);
        ASSERT_NE(item, nullptr) << name;
        ASSERT_TRUE(item->isVisible()) << name;
        window->grabWindow();
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }
    DashboardViewModel* dashboard() const {
        QObject* shell = window->findChild<QObject*>(u"zorvekApp"_s);
        return shell ? shell->property("dashboard").value<DashboardViewModel*>() : nullptr;
    }
    // The labels the strip shows, in order.
    QStringList stripLabels() const {
        QStringList labels;
        for (const TabListModel::Row& row : dashboard()->tabs()->rows())
            labels << row.label;
        return labels;
    }

    QTemporaryDir dir;
    std::optional<test::LocalStack> stack;
    bool quitOnLastWindowClosed = true;
    std::unique_ptr<AppContainer> container;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr;
};

TEST_F(DashboardWindowStackTest, SignInPickAnAlbumForANewTabAndSignOut) {
    ASSERT_TRUE(waitForItem("loginForm"));
    find("emailField")->setProperty("text", stack->stackValue(u"demo_email"_s));
    find("passwordField")->setProperty("text", stack->stackValue(u"demo_password"_s));
    click("loginButton");
    ASSERT_TRUE(waitForItem("tabContent", 30000)) << "the dashboard with its first tab";
    ASSERT_NE(dashboard(), nullptr);
    EXPECT_EQ(stripLabels(), QStringList{u"New tab"_s});

    click("addTabButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return dashboard()->tabs()->count() == 2; }, 10000));
    const QString tabId = dashboard()->tabs()->rows().at(1).tabId;
    ASSERT_EQ(dashboard()->activeTabId(), tabId) << "the new tab is on show";

    // The album field opens the picker; a search finds the album, whose section is chosen.
    ASSERT_TRUE(waitForItem("onboarding.albumPicker"));
    click("onboarding.albumPicker");
    ASSERT_TRUE(waitForItem("albumSearchField"));
    find("albumSearchField")->setProperty("text", u"harbour"_s);
    ASSERT_TRUE(waitForItem("section:sec-demo-harbour-run-s1"));
    click("section:sec-demo-harbour-run-s1");
    click("pickerSave");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return stripLabels().value(1) == u"Harbour Run 2025 - Start"_s; }, 10000))
        << stripLabels().join(u", "_s).toStdString();

    // What the strip shows is what the store holds.
    const std::optional<Tab> stored =
        syncWait(container->database().tabDao().getTabById(tabId), 10s);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->albumName, u"Harbour Run 2025"_s);
    EXPECT_EQ(stored->sectionName, u"Start"_s);
    EXPECT_EQ(stored->sectionId, u"sec-demo-harbour-run-s1"_s);
    EXPECT_EQ(stored->eventTarget, u"evt-demo-harbour-run"_s);

    click("profileButton");
    ASSERT_TRUE(waitForItem("logoutMenuItem", 5000));
    QTest::qWait(250); // the menu's opening transition
    click("logoutMenuItem");
    ASSERT_TRUE(waitForItem("loginForm", 20000)) << "sign-out returns to the login screen";
    EXPECT_FALSE(container->authController().currentUser().has_value());
    EXPECT_EQ(find("dashboardScreen"), nullptr);
}

} // namespace
} // namespace zorvek
