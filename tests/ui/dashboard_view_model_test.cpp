/*
 * Drives the dashboard view model through the shared dashboard fixture, then the DashboardScreen
 * QML built on that same view model. It checks the loading and ready frames, adding, selecting and
 * closing tabs, the per-tab status dot, and the help and logout actions. Each test calls start()
 * and waits for the Ready frame before acting. Changes go through the workspace, watcher and
 * uploader controllers taken from the container, while the upload fake lets a test succeed or fail
 * each upload by path. Most results arrive asynchronously, so nearly every check after an action
 * sits behind waitFor or syncWait.
 */
#include "dashboard_fixture.h"
#include "features/uploader/data/storage_limit_exceeded_exception.h"
#include "features/watcher/controller/watcher_controller.h"
#include "features/watcher/watcher_fakes.h"
#include "qml_window.h"
#include "support/log_recorder.h"

#include <QFile>
#include <QSignalSpy>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Dot = TabListModel::Dot;
using Frame = DashboardViewModel::Frame;

// Shortcuts over the fixture's container and view model that read the current state on each call,
// so they can be used inside waitFor predicates.
class DashboardViewModelTest : public test::DashboardFixture {
protected:
    WorkspaceController& workspace() { return container->workspaceController(); }
    int tabCount() { return viewModel->tabs()->count(); }
    // rows().at() requires row to be below tabCount().
    Dot dotAt(int row) { return viewModel->tabs()->rows().at(row).dot; }
    QString activeTab() { return viewModel->activeTabId(); }

    // The path built here is what the tests later hand to the upload fake's succeed/fail and to
    // removeTasks to name the same task.
    DetectedFile photo(const QString& name) {
        return DetectedFile{.path = dir.filePath(name), .fileName = name};
    }
    // Chooses `folder` (made here) as the tab's watch folder through the folder chooser.
    QString chooseFolder(WatcherController& watcher, const QString& name) {
        const QString folder = dir.filePath(name);
        QDir().mkpath(folder);
        // The scripted dialogs live on this stack frame, so they are given to the container only
        // for the selectFolder call and withdrawn before returning.
        test::ScriptedFileDialogs dialogs;
        dialogs.folder = folder;
        container->provideFileDialogs(&dialogs);
        // The folder already exists because mkpath ran first; syncWait blocks up to 5 s on the
        // result of selectFolder.
        syncWait(watcher.selectFolder(), 5s);
        container->provideFileDialogs(nullptr);
        return folder;
    }
    // The upload tests call this on a tab before enqueueing anything on it.
    void setAlbum(const QString& tabId) {
        syncWait(workspace().updateTabEventTarget(tabId, u"album-1"_s), 5s);
    }
};

TEST_F(DashboardViewModelTest, LoadsThenShowsTheAccountsFirstTab) {
    start();
    // Checked right after start(), before any wait lets the workspace finish loading.
    EXPECT_EQ(viewModel->frame(), Frame::Loading);
    ASSERT_TRUE(waitForReady());
    // A fresh account comes back with exactly one tab, created by the workspace.
    ASSERT_EQ(tabCount(), 1) << "an account without tabs gets one";
    const TabListModel::Row row = viewModel->tabs()->rows().first();
    EXPECT_EQ(row.label, u"New tab"_s);
    EXPECT_TRUE(row.active);
    EXPECT_EQ(row.dot, Dot::None);
    EXPECT_EQ(viewModel->activeIndex(), 0);
    ASSERT_NE(viewModel->content(), nullptr);
    EXPECT_EQ(viewModel->content()->tabId(), row.tabId);
}

TEST_F(DashboardViewModelTest, AddSelectAndCloseGoThroughTheWorkspaceAndKeyTheContentByTab) {
    start();
    ASSERT_TRUE(waitForReady());
    // The test ends by expecting zero resets, so every change below, including clearing all tabs,
    // must reach the list without a model reset.
    QSignalSpy resets(viewModel->tabs(), &QAbstractItemModel::modelReset);
    const QString first = activeTab();
    // A QPointer turns null once its object is deleted, which is how the test sees the old tab's
    // content go away.
    const QPointer<TabContentViewModel> firstContent = viewModel->content();

    viewModel->addTab();
    ASSERT_TRUE(waitFor([&] { return tabCount() == 2; }));
    const QString second = viewModel->tabs()->rows().at(1).tabId;

    viewModel->selectTab(1);
    ASSERT_TRUE(waitFor([&] { return activeTab() == second; }));
    EXPECT_EQ(viewModel->activeIndex(), 1);
    EXPECT_TRUE(viewModel->tabs()->rows().at(1).active);
    EXPECT_FALSE(viewModel->tabs()->rows().at(0).active);
    EXPECT_EQ(viewModel->content()->tabId(), second);
    // A short spin lets pending events, such as a deferred delete of the old content, run before
    // the pointer is checked.
    QTest::qWait(10);
    EXPECT_TRUE(firstContent.isNull()) << "the previous tab's content is gone";

    // Closing a tab by index, without selecting it first; the workspace replaces the last one
    // closed with a fresh tab, which gets a fresh content.
    viewModel->selectTab(0);
    ASSERT_TRUE(waitFor([&] { return activeTab() == first; }));
    viewModel->closeTab(1);
    ASSERT_TRUE(waitFor([&] { return tabCount() == 1; }));
    EXPECT_EQ(activeTab(), first);
    // Closing the only remaining tab makes the workspace put in a new one, so the active id
    // changes while the count stays at 1.
    viewModel->closeTab(0);
    ASSERT_TRUE(waitFor([&] { return activeTab() != first; }));
    EXPECT_EQ(tabCount(), 1);
    EXPECT_EQ(viewModel->content()->tabId(), activeTab());

    // An empty workspace: no tab on show, no content, and still the Ready frame.
    syncWait(workspace().clearAllTabs(), 5s);
    ASSERT_TRUE(waitFor([&] { return tabCount() == 0; }));
    EXPECT_EQ(activeTab(), QString());
    EXPECT_EQ(viewModel->activeIndex(), -1);
    EXPECT_EQ(viewModel->content(), nullptr);
    EXPECT_EQ(viewModel->frame(), Frame::Ready);
    // No reset over the whole sequence, including clearing every tab.
    EXPECT_EQ(resets.size(), 0);
}

// The profile read after a sign-in (or a token refresh) replaces the auth state with a record of
// the same user while the photographer is already at work in a tab.
TEST_F(DashboardViewModelTest, ARefreshedRecordOfTheSameUserKeepsTheTabOnShowAndItsContent) {
    start();
    ASSERT_TRUE(waitForReady());
    viewModel->addTab();
    ASSERT_TRUE(waitFor([&] { return tabCount() == 2 && viewModel->activeIndex() == 1; }));
    const QString second = activeTab();
    const QPointer<TabContentViewModel> content = viewModel->content();
    QSignalSpy frames(viewModel.get(), &DashboardViewModel::frameChanged);

    // Copies the current user and changes only the id token, so the uid and every other field stay
    // the same.
    AuthUser refreshed = *container->authController().currentUser();
    refreshed.idToken = u"id-token-2"_s;
    container->authController().updateUser(refreshed);
    // Waits for whatever workspace build the update set off, then spins so a late signal would
    // have arrived before the checks.
    syncWait(workspace().whenBuilt(), 5s);
    QTest::qWait(10);
    EXPECT_EQ(tabCount(), 2);
    EXPECT_EQ(viewModel->activeIndex(), 1);
    EXPECT_EQ(activeTab(), second);
    EXPECT_FALSE(content.isNull());
    EXPECT_EQ(viewModel->content(), content.data());
    // No frameChanged at all: the screen never went back through Loading.
    EXPECT_EQ(frames.size(), 0);
}

TEST_F(DashboardViewModelTest, TheDotFollowsTheTabsWatcherAndUploads) {
    start();
    ASSERT_TRUE(waitForReady());
    const QString tabId = activeTab();
    setAlbum(tabId);
    const std::shared_ptr<WatcherController> watcher = container->watcher(tabId);
    const std::shared_ptr<UploaderController> uploader = container->uploader(tabId);

    // A failure of a tab that is not watching shows nothing.
    uploader->enqueue(photo(u"a.jpg"_s));
    // The fake records each upload call; the first call means a.jpg is in flight.
    ASSERT_TRUE(waitFor([&] { return uploads->calls.size() == 1; }));
    // While the tab is not watching, even an uploading task leaves the dot at None.
    EXPECT_EQ(dotAt(0), Dot::None);
    uploads->fail(photo(u"a.jpg"_s).path, std::make_exception_ptr(std::runtime_error("boom")));
    ASSERT_TRUE(
        waitFor([&] { return uploader->state().tasks.first().status == UploadStatus::failed; }));
    EXPECT_EQ(dotAt(0), Dot::None);

    // Once a folder is chosen and watching starts, the dot reflects the tab's tasks, and the
    // failed a.jpg turns it to Error.
    chooseFolder(*watcher, u"shoot"_s);
    syncWait(watcher->startWatching(), 5s);
    EXPECT_EQ(dotAt(0), Dot::Error) << "watching, with a failed task";

    // removeTasks takes effect at once; the next check does not wait.
    uploader->removeTasks({photo(u"a.jpg"_s).path});
    EXPECT_EQ(dotAt(0), Dot::Idle);
    uploader->enqueue(photo(u"b.jpg"_s));
    ASSERT_TRUE(waitFor([&] { return uploads->calls.size() == 2; }));
    // Uploading as soon as the second call reaches the fake.
    EXPECT_EQ(dotAt(0), Dot::Uploading);
    uploads->succeed(photo(u"b.jpg"_s).path);
    ASSERT_TRUE(waitFor([&] { return dotAt(0) == Dot::Idle; }));
    // Stopping the watcher brings the dot back to None whatever tasks remain.
    syncWait(watcher->stopWatching(), 5s);
    EXPECT_EQ(dotAt(0), Dot::None);
}

TEST_F(DashboardViewModelTest, HelpOpensTheConfiguredAddressAndLogoutSignsOut) {
    start();
    ASSERT_TRUE(waitForReady());
    // The fixture collects every URL the app asks to open in `opened`; openHelp must add exactly
    // one, the configured help address.
    viewModel->openHelp();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(u"https://help.zorvek.test/"_s)});

    viewModel->logout();
    ASSERT_TRUE(waitFor([&] { return !container->authController().currentUser().has_value(); }));
    // After sign-out the auth state still reports data, just with no current user in it.
    EXPECT_TRUE(container->authController().state().hasData());
}

TEST_F(DashboardViewModelTest, AWorkspaceThatCannotBeLoadedIsAFinalFailure) {
    // The Documents folder is a file: the store cannot be opened.
    QDir(*paths.documents).removeRecursively();
    QFile blocker(*paths.documents);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Created before start() so the recorder catches the failure message logged during the load.
    test::LogRecorder log;
    start();
    ASSERT_TRUE(waitFor([&] { return viewModel->frame() == Frame::Failed; }));
    EXPECT_EQ(tabCount(), 0);
    EXPECT_EQ(viewModel->content(), nullptr);
    bool logged = false;
    // Only the console category is searched; a single line starting with the screen's prefix is
    // enough.
    for (const QString& line : log.messages(u"zorvek.console"_s))
        logged = logged || line.startsWith(u"[DashboardScreen] workspace load failed: "_s);
    EXPECT_TRUE(logged);
}

// The screen itself, on the same view model.
class DashboardScreenTest : public DashboardViewModelTest {
protected:
    // Loads DashboardScreen in a 1000×600 window with the view model passed as the required
    // property; the caller owns the returned window.
    std::unique_ptr<QmlWindow> show() {
        auto window = std::make_unique<QmlWindow>(
            R"(
                id: root
                required property DashboardViewModel dashboard
                DashboardScreen { anchors.fill: parent; dashboard: root.dashboard }
            )",
            QVariantMap{{u"dashboard"_s, QVariant::fromValue(viewModel.get())}}, 1000, 600);
        return window;
    }
    // Looks the dialog up as a QObject child of tabContent; the result is null whenever no tab
    // content is shown.
    static QObject* storageFullDialog(QmlWindow& window) {
        QQuickItem* content = window.find("tabContent");
        return content ? content->findChild<QObject*>(u"storageFullDialog"_s) : nullptr;
    }
};

TEST_F(DashboardScreenTest, FramesAndTheEmptyBody) {
    start();
    auto window = show();
    // Right after show, only the loading indicator is visible, before the workspace is ready.
    EXPECT_TRUE(window->find("dashboardLoading")->isVisible());
    EXPECT_FALSE(window->find("dashboardFrame")->isVisible());
    ASSERT_TRUE(waitForReady());
    EXPECT_FALSE(window->find("dashboardLoading")->isVisible());
    EXPECT_TRUE(window->find("tabContent")->isVisible());
    EXPECT_FALSE(window->find("noTabsText")->isVisible());
    EXPECT_TRUE(window->find("albumPickerPanel")->isVisible());
    EXPECT_TRUE(window->find("mainSection")->isVisible());
    EXPECT_TRUE(window->find("onboarding.startUpload")->isVisible()) << "a tour anchor";

    syncWait(workspace().clearAllTabs(), 5s);
    // With no tabs, tabContent is removed rather than hidden, so find returns null.
    ASSERT_TRUE(waitFor([&] { return window->find("tabContent") == nullptr; }));
    auto* empty = window->find("noTabsText");
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->property("text").toString(), u"No tabs open. Press + to add one."_s);
}

TEST_F(DashboardScreenTest, TheWatchersErrorShowsInTheBannerUntilDismissed) {
    start();
    auto window = show();
    ASSERT_TRUE(waitForReady());
    const std::shared_ptr<WatcherController> watcher = container->watcher(activeTab());
    // Restoring finishes first, so the watcher's state is settled before the banner is checked.
    syncWait(watcher->whenRestored(), 5s);
    EXPECT_FALSE(window->find("tabErrorBanner")->isVisible());
    // A watch folder that vanished: starting reports it in the banner.
    QDir(chooseFolder(*watcher, u"gone"_s)).removeRecursively();
    syncWait(watcher->startWatching(), 5s);
    ASSERT_TRUE(waitFor([&] { return window->find("tabErrorBanner")->isVisible(); }));
    EXPECT_FALSE(window->find("tabErrorText")->property("text").toString().isEmpty());

    // The close button is clicked at its centre in window coordinates.
    const QRectF close = QmlWindow::sceneRect(*window->find("tabErrorClose"));
    QTest::mouseClick(&window->window(), Qt::LeftButton, {}, close.center().toPoint());
    EXPECT_TRUE(waitFor([&] { return !window->find("tabErrorBanner")->isVisible(); }));
    // Dismissing the banner also clears the error held in the watcher's own state.
    EXPECT_FALSE(watcher->state().value()->error.has_value());
}

TEST_F(DashboardScreenTest, TheStorageFullDialogOpensOncePerChangeToFull) {
    start();
    auto window = show();
    ASSERT_TRUE(waitForReady());
    const QString tabId = activeTab();
    setAlbum(tabId);
    const std::shared_ptr<UploaderController> uploader = container->uploader(tabId);
    const auto full = [] { return std::make_exception_ptr(StorageLimitExceededException()); };

    QObject* dialog = storageFullDialog(*window);
    ASSERT_NE(dialog, nullptr);
    // The string form of SIGNAL is used because opened is declared in QML, with no C++ member
    // function to point at.
    QSignalSpy openings(dialog, SIGNAL(opened()));

    uploader->enqueue(photo(u"a.jpg"_s));
    ASSERT_TRUE(waitFor([&] { return uploads->calls.size() == 1; }));
    uploads->fail(photo(u"a.jpg"_s).path, full());
    ASSERT_TRUE(waitFor([&] { return uploader->state().storageFull; }));
    ASSERT_TRUE(waitFor([&] { return openings.size() == 1; }));
    // Closed by invoking its QML close method, so that a later opening can be counted.
    QMetaObject::invokeMethod(dialog, "close");

    // Further changes while the queue stays full do not open it again.
    uploader->enqueue(photo(u"b.jpg"_s));
    // A fixed wait, because here the expectation is that nothing happens.
    QTest::qWait(50);
    EXPECT_TRUE(uploader->state().storageFull);
    EXPECT_EQ(openings.size(), 1);

    // A retry clears the flag; the next full allowance opens it again.
    uploader->retry(photo(u"a.jpg"_s).path);
    EXPECT_FALSE(uploader->state().storageFull);
    ASSERT_TRUE(waitFor([&] { return uploads->calls.size() >= 2; }));
    uploads->fail(photo(u"a.jpg"_s).path, full());
    ASSERT_TRUE(waitFor([&] { return openings.size() == 2; }));
}

TEST_F(DashboardScreenTest, TheProfileMenuOpensHelpAndLogsOut) {
    start();
    auto window = show();
    ASSERT_TRUE(waitForReady());
    // Each click waits until the item is visible with a nonzero width, then 250 ms for the menu's
    // transition, so the click lands on the settled item.
    const auto click = [&](const char* name) {
        auto* item = window->find(name);
        ASSERT_NE(item, nullptr) << name;
        ASSERT_TRUE(waitFor([&] { return item->isVisible() && item->width() > 0; })) << name;
        QTest::qWait(250); // the menu's opening transition
        const QRectF rect = QmlWindow::sceneRect(*item);
        QTest::mouseClick(&window->window(), Qt::LeftButton, {}, rect.center().toPoint());
    };
    click("profileButton");
    click("helpMenuItem");
    EXPECT_EQ(opened, QList<QUrl>{QUrl(u"https://help.zorvek.test/"_s)});

    click("profileButton");
    click("logoutMenuItem");
    EXPECT_TRUE(waitFor([&] { return !container->authController().currentUser().has_value(); }));
}

} // namespace
} // namespace zorvek
