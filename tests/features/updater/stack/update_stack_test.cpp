// The update flow against the stand-in's version service and installer on the local stack: which
// answers offer a build, the download with and without a known length, and the installer that
// runs only when its signature verifies with the key scripts/stack put into the configuration.
#include "core/async/sync_wait.h"
#include "core/config/settings_loader.h"
#include "core/constants/api_constants.h"
#include "core/platform/installer_launcher.h"
#include "core/platform/window_service.h"
#include "features/updater/controller/update_controller.h"
#include "features/updater/data/update_repository.h"
#include "support/local_stack.h"
#include "support/log_recorder.h"
#include "support/standin_admin.h"
#include "support/standin_release.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <variant>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

// Records whether the flow closed the program.
class RecordingWindows final : public WindowService {
public:
    // Apart from destroy, every override only returns a fixed answer or does nothing, so the close
    // count is the one thing these tests can observe about the window.
    bool initialise() override { return true; }
    void addListener(WindowListener*) override {}
    void removeListener(WindowListener*) override {}
    void setPreventClose(bool) override {}
    bool isPreventClose() const override { return true; }
    void show() override {}
    void focus() override {}
    // Counted rather than flagged, so a test can tell one close (1) from none (0). The count adds
    // up over every controller made in a single test.
    void destroy() override { ++destroyed; }

    int destroyed = 0;
};

// One UpdateRepository is built per test from the configuration the local stack was started with.
// Each test then makes fresh controllers over it, and they all share one RecordingWindows.
class UpdateStackTest : public ::testing::Test {
protected:
    // The steps depend on each other in order: the stack gives the configuration path, the
    // settings give the key and endpoints, the admin feeds the release scope, and the repository
    // comes last because it needs both the settings and temp.
    void SetUp() override {
        QString error;
        stack = test::findLocalStack(&error);
        // An ASSERT inside SetUp ends the test before its body runs, with findLocalStack's own
        // error text, when no stack is found.
        ASSERT_TRUE(stack) << error.toStdString();
        const SettingsResult loaded = loadSettingsFile(stack->configPath);
        ASSERT_TRUE(std::holds_alternative<Settings>(loaded));
        settings = std::get<Settings>(loaded);
        // With a configuration that lacks a 32-byte key, SetUp stops here and points at the file
        // that should hold it, instead of letting the signature tests fail later.
        ASSERT_EQ(settings.updater.installerPublicKey.size(), 32)
            << "scripts/stack up writes the stand-in's public key into "
            << stack->configPath.toStdString();
        admin = std::make_unique<test::StandinAdmin>(*stack);
        release = std::make_unique<test::StandinReleaseScope>(*admin);
        // Both paths lie inside the QTemporaryDir, so downloads and the installer's marker are
        // removed along with the fixture.
        temp = dir.filePath(u"tmp"_s);
        marker = dir.filePath(u"marker"_s);
        QDir().mkpath(temp);
        // The launcher is given the publisher and public key read from the configuration, so
        // signature checks in these tests use the same key the stack was set up with.
        repository = std::make_unique<UpdateRepository>(
            UpdateRepository::Options{
                .versionCheckEndpoint =
                    ApiConstants(settings.service.gatewayBaseUrl, settings.service.relayUrl)
                        .updateVersionCheckEndpoint(),
                .tempFolder = temp},
            createSystemInstallerLauncher(
                InstallerTrust{.expectedPublisher = settings.updater.installerPublisher,
                               .publicKey = settings.updater.installerPublicKey}));
    }

    // Each call makes a new controller over the shared repository and windows. The build text is
    // the installed build that the check compares against.
    std::unique_ptr<UpdateController> controller(const QString& build) {
        return std::make_unique<UpdateController>(*repository, windows, build);
    }

    // Runs only the version check, waits at most 30 s for it, and returns the final state. The
    // controller is destroyed on return.
    UpdateState checkWith(const QString& build) {
        auto updates = controller(build);
        syncWait(updates->checkForUpdate(), 30s);
        return updates->state();
    }

    // Offers build 42 to build 41 and runs "Update" to its end; the statuses and the progress
    // values seen on the way.
    struct Run {
        // The state after downloadAndOpen has finished.
        UpdateState end;
        // A status is recorded only when it differs from the previous one, so a run of downloading
        // signals leaves one entry while progress keeps a value for each signal.
        QList<UpdateStatus> statuses;
        QList<double> progress;
    };
    // Each call sets the same offer of build 42 and uses installed build 41, so the check always
    // finds an update before the download starts.
    Run update() {
        release->setRelease({{"versionName", "2.0.0"}, {"versionCode", 42}, {"variant", "valid"}});
        auto updates = controller(u"41"_s);
        Run run;
        // The lambda holds run and updates by reference. This is valid because the connection ends
        // when updates is destroyed at the end of this function.
        QObject::connect(updates.get(), &UpdateController::stateChanged, [&] {
            const UpdateState& state = updates->state();
            if (run.statuses.isEmpty() || run.statuses.last() != state.status)
                run.statuses.append(state.status);
            if (state.status == UpdateStatus::downloading)
                run.progress.append(state.progress);
        });
        syncWait(updates->checkForUpdate(), 30s);
        // An EXPECT, not an ASSERT, because gtest's ASSERT macros can only be used in functions
        // that return void.
        EXPECT_EQ(updates->state().status, UpdateStatus::available);
        // The download is given 60 s, twice the check's wait.
        syncWait(updates->downloadAndOpen(), 60s);
        run.end = updates->state();
        return run;
    }

    // Returns empty while the file is missing or unreadable, so callers can poll it until the
    // installer has written to it.
    QByteArray markerText() const {
        QFile file(marker);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Lists every entry except . and .., so a leftover folder counts as well as a leftover file.
    QStringList leftInTemp() const {
        return QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    // Declared first so it is destroyed last, after every member whose path points inside it.
    QTemporaryDir dir;
    std::optional<test::LocalStack> stack;
    Settings settings;
    std::unique_ptr<test::StandinAdmin> admin;
    // Declared after admin, so it is destroyed before the admin it was built from.
    std::unique_ptr<test::StandinReleaseScope> release;
    QString temp;
    QString marker;
    RecordingWindows windows;
    // Declared last, so it is destroyed first, while windows and the settings it was built from
    // still exist.
    std::unique_ptr<UpdateRepository> repository;
};

TEST_F(UpdateStackTest, OnlyABuildNewerThanTheInstalledOneIsOffered) {
    release->setRelease({{"versionName", "2.0.0"}, {"versionCode", 42}, {"variant", "valid"}});
    const UpdateState offered = checkWith(u"41"_s);
    EXPECT_EQ(offered.status, UpdateStatus::available);
    ASSERT_TRUE(offered.info.has_value());
    EXPECT_EQ(offered.info->versionName, u"2.0.0"_s);
    EXPECT_EQ(offered.info->versionCode, 42);
    EXPECT_TRUE(offered.info->downloadUrl.endsWith(u"/downloads/ZorvekUploaderSetup.exe"_s))
        << offered.info->downloadUrl.toStdString();

    test::LogRecorder log;
    // An equal build (42) and a newer one (43) both count as up to date, and neither writes a
    // repository log line.
    EXPECT_EQ(checkWith(u"42"_s).status, UpdateStatus::upToDate);
    EXPECT_EQ(checkWith(u"43"_s).status, UpdateStatus::upToDate);
    EXPECT_TRUE(log.messages(u"zorvek.UpdateRepository"_s).isEmpty())
        << "no newer build is no failure";
    // A build component that is not a whole number counts as build 0.
    EXPECT_EQ(checkWith(u"beta"_s).status, UpdateStatus::available);
}

// Every variant must leave the controller idle rather than in error, with exactly one repository
// line naming the reason.
TEST_F(UpdateStackTest, AnUnusableAnswerOffersNothing) {
    for (const char* variant :
         {"versionCodeAsString", "versionCodeAsReal", "missingVersionCode", "missingVersionName",
          "missingDownloadUrl", "releaseNotesNotText", "notAnObject", "notJson", "emptyBody"}) {
        // No versionName is set here; the variant alone decides what body the service returns.
        release->setRelease({{"versionCode", 42}, {"variant", variant}});
        test::LogRecorder log;
        EXPECT_EQ(checkWith(u"41"_s).status, UpdateStatus::idle) << variant;
        const QStringList lines = log.messages(u"zorvek.UpdateRepository"_s);
        ASSERT_EQ(lines.size(), 1) << variant;
        EXPECT_TRUE(lines.first().startsWith(u"Update check gave no answer: "_s))
            << lines.first().toStdString();
    }
}

// The service is delayed by 9000 ms, one second past the eight-second limit named in the test.
TEST_F(UpdateStackTest, AVersionServiceSlowerThanEightSecondsOffersNothing) {
    release->setRelease({{"versionCode", 42}, {"variant", "valid"}});
    test::ScopedFault slow(*admin, {{"path", "/version"}, {"kind", "delay"}, {"delayMs", 9000}});
    QElapsedTimer clock;
    clock.start();
    test::LogRecorder log;
    EXPECT_EQ(checkWith(u"41"_s).status, UpdateStatus::idle);
    // Finishing in under 9000 ms shows the client stopped waiting rather than receiving the late
    // answer.
    EXPECT_LT(clock.elapsed(), 9000) << "the check gave up before the answer came";
    EXPECT_EQ(log.messages(u"zorvek.UpdateRepository"_s).size(), 1);
}

// Runs the whole path: check, download, signature check, start of the installer, and closing the
// window.
TEST_F(UpdateStackTest, AVerifiedInstallerRunsAndTheProgramCloses) {
    release->putInstaller(u"ZorvekUploaderSetup.exe"_s,
                          test::StandinReleaseScope::markerInstaller(marker));
    const Run run = update();
    // The deduplicated order must be exactly checking, available, downloading, readyToInstall.
    EXPECT_EQ(run.statuses,
              (QList<UpdateStatus>{UpdateStatus::checking, UpdateStatus::available,
                                   UpdateStatus::downloading, UpdateStatus::readyToInstall}));
    ASSERT_FALSE(run.progress.isEmpty());
    // Progress ends at exactly 1.0 and never goes down along the way.
    EXPECT_EQ(run.progress.last(), 1.0);
    EXPECT_TRUE(std::is_sorted(run.progress.begin(), run.progress.end()));
    // The marker is polled for up to 10 s because it may be written after downloadAndOpen has
    // already returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return markerText() == "installed\n"; }, 10000));
    EXPECT_EQ(windows.destroyed, 1);
    ASSERT_TRUE(run.end.downloadedFile.has_value());
    // The saved file uses a zorvek-update- prefix inside temp, not the name from the address.
    EXPECT_TRUE(run.end.downloadedFile->startsWith(temp + u"/zorvek-update-"_s))
        << run.end.downloadedFile->toStdString();
}

TEST_F(UpdateStackTest, WithoutALengthTheDownloadReportsNoProgress) {
    release->putInstaller(u"ZorvekUploaderSetup.exe"_s,
                          test::StandinReleaseScope::markerInstaller(marker));
    // The installer is served without a length, so the client cannot compute a fraction.
    release->setInstallerOptions({{"omitLength", true}});
    const Run run = update();
    ASSERT_FALSE(run.progress.isEmpty());
    // Each reported value must be 0.0, down to the last one; no 1.0 is reported at the end.
    for (const double progress : run.progress)
        EXPECT_EQ(progress, 0.0) << "the bar stays indeterminate to the end";
    EXPECT_TRUE(QTest::qWaitFor([&] { return markerText() == "installed\n"; }, 10000));
}

TEST_F(UpdateStackTest, AnInstallerThatDoesNotVerifyIsNeverStarted) {
    release->putInstaller(u"ZorvekUploaderSetup.exe"_s,
                          test::StandinReleaseScope::markerInstaller(marker));
    // The installer file stays the same and only the signature option changes. Each pass uses a
    // fresh controller but the same windows, so the zero close count holds across all three
    // passes.
    for (const char* signature : {"invalid", "wrongPublisher", "missing"}) {
        release->setInstallerOptions({{"signature", signature}});
        test::LogRecorder log;
        const Run run = update();
        EXPECT_EQ(run.end.status, UpdateStatus::error) << signature;
        // The error text is the controller's fixed failureMessage, whatever the signature problem
        // was.
        EXPECT_EQ(run.end.errorMessage, UpdateController::failureMessage);
        const QStringList lines = log.messages(u"zorvek.UpdateController"_s);
        ASSERT_EQ(lines.size(), 1) << signature;
        EXPECT_TRUE(lines.first().startsWith(u"downloadAndOpen failed: "_s))
            << lines.first().toStdString();
        EXPECT_EQ(windows.destroyed, 0) << "the program keeps running";
        // The downloaded file must be gone after each refusal, so temp is empty before the next
        // pass.
        EXPECT_TRUE(leftInTemp().isEmpty())
            << "the refused download is removed: " << leftInTemp().join(u", "_s).toStdString();
    }
    // After a short grace period, the marker must still be absent for all three refusals together.
    QTest::qWait(300);
    EXPECT_FALSE(QFile::exists(marker)) << "nothing was started";
}

TEST_F(UpdateStackTest, AnInstallerNameWithAPathSeparatorIsNotDownloaded) {
    // The last segment of the address decodes to a name containing path separators.
    release->setRelease({{"versionCode", 42},
                         {"variant", "valid"},
                         {"downloadUrl", "{base}/downloads/..%2F..%2Fevil.exe"}});
    test::LogRecorder log;
    auto updates = controller(u"41"_s);
    syncWait(updates->checkForUpdate(), 30s);
    // The check still offers the build; the address is only refused when the download is
    // attempted.
    ASSERT_EQ(updates->state().status, UpdateStatus::available);
    syncWait(updates->downloadAndOpen(), 30s);
    EXPECT_EQ(updates->state().status, UpdateStatus::error);
    EXPECT_EQ(log.messages(u"zorvek.UpdateController"_s).size(), 1);
    EXPECT_TRUE(leftInTemp().isEmpty());
    // Besides temp, the fixture folder above it is checked, so the name was not resolved upward
    // either.
    EXPECT_FALSE(QFile::exists(dir.filePath(u"evil.exe"_s)));
}

} // namespace
} // namespace zorvek
