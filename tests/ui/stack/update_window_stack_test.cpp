// The update offer in the program's window on the local stack: the stand-in offers a build newer
// than the one built here, with an installer of the test's own (a script that writes a marker);
// the dialog appears after sign-in, "Update" downloads and runs it, and the window closes.
#include "core/platform/program_version.h"
#include "features/updater/controller/update_controller.h"
#include "features/updater/presentation/update_view_model.h"
#include "support/standin_admin.h"
#include "support/standin_release.h"
#include "window_stack_fixture.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;

class UpdateWindowStackTest : public test::WindowStackFixture {
protected:
    void SetUp() override {
        WindowStackFixture::SetUp();
        if (HasFatalFailure())
            return;
        admin = std::make_unique<test::StandinAdmin>(*stack);
        release = std::make_unique<test::StandinReleaseScope>(*admin);
        marker = dir.filePath(u"installed-marker"_s);
        release->putInstaller(u"ZorvekUploaderSetup.exe"_s,
                              test::StandinReleaseScope::markerInstaller(marker));
        // A build number of "41" makes the offered versionCode 42, one above the running build.
        release->setRelease({{"versionName", "9.9.9"},
                             {"versionCode", programBuildNumber().toLongLong() + 1},
                             {"variant", "valid"},
                             {"downloadUrl", nullptr}});
    }
    void TearDown() override {
        // The release scope is dropped before the base TearDown destroys the window and container.
        release.reset();
        WindowStackFixture::TearDown();
    }

    // Null until the dashboard exists, so the polling lambdas below can run before sign-in has
    // finished.
    UpdateViewModel* updates() const { return dashboard() ? dashboard()->update() : nullptr; }

    // The update dialog and the items inside it. A popup is no item of the tree: it is an object
    // child of the checker that declares it (the checker, a repeater's delegate, is no object
    // child of the window's items).
    QObject* updateDialog() const {
        QQuickItem* checker = find("updateChecker");
        return checker ? checker->findChild<QObject*>(u"updateDialog"_s) : nullptr;
    }
    bool dialogOpen() const {
        QObject* dialog = updateDialog();
        return dialog && dialog->property("opened").toBool();
    }
    QQuickItem* inDialog(const char* name) const {
        QObject* dialog = updateDialog();
        return dialog ? findIn(dialog->property("contentItem").value<QQuickItem*>(), name)
                      : nullptr;
    }
    QString textOf(const char* name) const {
        QQuickItem* item = inDialog(name);
        return item ? item->property("text").toString() : QString();
    }

    // All three conditions must hold in the same poll, within 20 s: the status is Available, the
    // dialog reports itself opened and its title shows the offer.
    bool waitForOffer() const {
        return QTest::qWaitFor(
            [&] {
                return updates() && updates()->status() == UpdateViewModel::Status::Available &&
                       dialogOpen() && textOf("dialogTitle") == u"New version available"_s;
            },
            20000);
    }

    // An empty result covers both a file not yet written and one that cannot be opened, so callers
    // compare against the exact text the marker installer writes.
    QByteArray markerText() const {
        QFile file(marker);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Whether the window closes. QGuiApplication only announces the last window's closing
    // inside its event loop, which these tests do not run; in the program that closing is what
    // ends it.
    bool windowCloses() const {
        return QTest::qWaitFor([&] { return !window->isVisible(); }, 10000);
    }

    void signOut() {
        click("profileButton");
        ASSERT_TRUE(waitForItem("logoutMenuItem", 5000));
        QTest::qWait(250); // the menu's opening transition
        click("logoutMenuItem");
        ASSERT_TRUE(waitForItem("loginForm", 20000));
    }

    std::unique_ptr<test::StandinAdmin> admin;
    std::unique_ptr<test::StandinReleaseScope> release;
    QString marker;
};

TEST_F(UpdateWindowStackTest, UpdateDownloadsRunsTheVerifiedInstallerAndTheProgramExits) {
    signInDemo();
    ASSERT_TRUE(waitForOffer()) << "the dialog appears after sign-in";
    EXPECT_EQ(textOf("dialogText"), u"Update Zorvek Uploader to the latest version."_s);
    EXPECT_EQ(textOf("dialogCancelButton"), u"Not now"_s);
    EXPECT_EQ(textOf("dialogConfirmButton"), u"Update"_s);

    QList<double> progress;
    QList<UpdateViewModel::Status> statuses;
    // Every state change is recorded, so the test can check afterwards that Downloading and
    // ReadyToInstall were reached even if each lasted only briefly. The window is the connection's
    // context object.
    QObject::connect(updates(), &UpdateViewModel::stateChanged, window, [&] {
        progress.append(updates()->progress());
        statuses.append(updates()->status());
    });
    click(inDialog("dialogConfirmButton"));

    EXPECT_TRUE(QTest::qWaitFor([&] { return markerText() == "installed\n"; }, 30000))
        << "the installer ran";
    EXPECT_TRUE(windowCloses()) << "the window closed, which ends the program";
    EXPECT_TRUE(statuses.contains(UpdateViewModel::Status::Downloading));
    EXPECT_TRUE(statuses.contains(UpdateViewModel::Status::ReadyToInstall));
    ASSERT_FALSE(progress.isEmpty());
    // A maximum progress of exactly 1.0 shows the download reported its completion, not just that
    // it started.
    EXPECT_EQ(*std::max_element(progress.begin(), progress.end()), 1.0)
        << "the download reported its progress";
}

TEST_F(UpdateWindowStackTest, NotNowThenSignOutAndInOffersTheBuildAgain) {
    signInDemo();
    ASSERT_TRUE(waitForOffer());
    click(inDialog("dialogCancelButton"));
    // Declining must return the status to Idle as well as close the dialog; otherwise the next
    // sign-in could find the old offer still in place.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return updates()->status() == UpdateViewModel::Status::Idle && !dialogOpen(); },
        5000))
        << "Not now closes the dialog and forgets the offer";

    signOut();
    signInDemo();
    EXPECT_TRUE(waitForOffer()) << "the next sign-in checks and offers it again";
    click(inDialog("dialogCancelButton"));
    // No installer ran in this test, so the marker file must not exist.
    EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(UpdateWindowStackTest, AFailedDownloadOffersRetryWhichCompletesIt) {
    // The fault answers 503 to requests under /downloads/ and is limited by "times" to a single
    // hit, so the first download fails and the retry gets the installer.
    test::ScopedFault failing(*admin, {{"path", "/downloads/*"},
                                       {"kind", "status"},
                                       {"status", 503},
                                       {"body", "unavailable"},
                                       {"times", 1}});
    signInDemo();
    ASSERT_TRUE(waitForOffer());
    click(inDialog("dialogConfirmButton"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return updates()->status() == UpdateViewModel::Status::Error; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(inDialog("updateError")); }, 5000));
    EXPECT_EQ(textOf("updateError"), u"Failed to download the update. Please try again."_s);
    EXPECT_EQ(textOf("dialogConfirmButton"), u"Retry"_s);
    EXPECT_TRUE(dialogOpen()) << "the dialog stays open";

    click(inDialog("dialogConfirmButton"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return markerText() == "installed\n"; }, 30000));
    EXPECT_TRUE(windowCloses());
}

TEST_F(UpdateWindowStackTest, WhileDownloadingWithoutALengthTheBarRunsAndTheButtonsWait) {
    // The installer is served without a length, so the client has no total against which to
    // compute a fraction.
    release->setInstallerOptions({{"omitLength", true}});
    // The small installer trickles in over about a second.
    test::ScopedFault slow(
        *admin,
        {{"path", "/downloads/*"}, {"kind", "slow_body"}, {"chunkBytes", 8}, {"intervalMs", 50}});
    signInDemo();
    ASSERT_TRUE(waitForOffer());
    click(inDialog("dialogConfirmButton"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return updates()->status() == UpdateViewModel::Status::Downloading; }, 10000));
    QQuickItem* bar = inDialog("updateProgress");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(shown(bar));
    EXPECT_TRUE(bar->property("indeterminate").toBool());
    EXPECT_EQ(textOf("dialogText"), u"Downloading version 9.9.9\u2026"_s);
    EXPECT_FALSE(inDialog("dialogConfirmButton")->isEnabled());
    EXPECT_FALSE(inDialog("dialogCancelButton")->isEnabled());

    bool everDeterminate = false;
    // Polls every 20 ms for as long as the download runs and notes whether the bar ever switched
    // to determinate.
    while (updates()->status() == UpdateViewModel::Status::Downloading) {
        everDeterminate = everDeterminate || !bar->property("indeterminate").toBool();
        QTest::qWait(20);
    }
    EXPECT_FALSE(everDeterminate) << "without a length the bar stays indeterminate to the end";
    EXPECT_TRUE(QTest::qWaitFor([&] { return markerText() == "installed\n"; }, 30000));
    EXPECT_TRUE(windowCloses());
}

} // namespace
} // namespace zorvek
