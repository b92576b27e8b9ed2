// The whole window on the local stack, driven through its QML by object names: the demo account
// signs in through the login form, adds a tab, picks its album and section through the picker
// and signs out through the profile menu.
#include "core/async/sync_wait.h"
#include "core/local/app_database.h"
#include "core/local/tab_dao.h"
#include "features/auth/controller/auth_controller.h"
#include "window_stack_fixture.h"

#include <QTest>

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

using DashboardWindowStackTest = test::WindowStackFixture;

TEST_F(DashboardWindowStackTest, SignInPickAnAlbumForANewTabAndSignOut) {
    signInDemo();
    EXPECT_EQ(stripLabels(), QStringList{u"New tab"_s});

    click("addTabButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return dashboard()->tabs()->count() == 2; }, 10000));
    const QString tabId = dashboard()->tabs()->rows().at(1).tabId;
    ASSERT_EQ(dashboard()->activeTabId(), tabId) << "the new tab is on show";

    // The album field opens the picker; a search finds the album, whose section is chosen.
    pickSection(u"harbour"_s, "section:sec-demo-harbour-run-s1");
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
