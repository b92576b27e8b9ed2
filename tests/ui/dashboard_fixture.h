#pragma once

#include "core/async/sync_wait.h"
#include "core/platform/browser.h"
#include "features/app_container/app_container.h"
#include "features/auth/controller/auth_controller.h"
#include "features/dashboard/presentation/dashboard_view_model.h"
#include "features/onboarding/controller/onboarding_controller.h"
#include "features/uploader/uploader_fakes.h"
#include "features/workspace/controller/workspace_controller.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace zorvek::test {

// Remembers what it was asked to open instead of starting a browser.
class RecordingBrowser final : public Browser {
public:
    explicit RecordingBrowser(QList<QUrl>& opened)
        : m_opened(opened) {}

protected:
    bool launch(const QUrl& url) override {
        m_opened.append(url);
        return true;
    }

private:
    QList<QUrl>& m_opened;
};

// A container on a temporary folder with a signed-in user, uploads that end when the test says,
// and no network: the workspace, the tabs' controllers and the store are the real ones.
class DashboardFixture : public ::testing::Test {
protected:
    void SetUp() override {
        paths = AppPaths{.documents = dir.filePath(QStringLiteral("Documents")),
                         .temp = dir.filePath(QStringLiteral("tmp")),
                         .data = dir.filePath(QStringLiteral("data"))};
        QDir().mkpath(*paths.documents);
        QDir().mkpath(paths.temp);
    }

    void TearDown() override {
        viewModel.reset();
        if (uploads)
            uploads->failAllOpen();
        QTest::qWait(20);
    }

    void start() {
        Settings settings;
        settings.service.helpSiteUrl = QUrl(QStringLiteral("https://help.zorvek.test/"));
        AppContainer::Overrides overrides;
        auto uploader = std::make_unique<ManualPhotoUploader>();
        uploads = uploader.get();
        overrides.photoUploader = std::move(uploader);
        overrides.albumSettingsSource = std::make_unique<ScriptedAlbumSettings>();
        overrides.browser = std::make_unique<RecordingBrowser>(opened);
        container = std::make_unique<AppContainer>(settings, paths, std::move(overrides));
        // A user who has seen the tour, so that it does not cover the screen under test.
        if (tourSeen)
            container->preferences().setBool(OnboardingController::seenKey, true);
        container->workspaceController();
        container->authController().updateUser(
            AuthUser{.uid = QStringLiteral("uid-7"),
                     .email = QStringLiteral("ines@example.com"),
                     .provider = QStringLiteral("password"),
                     .idToken = QStringLiteral("id-token"),
                     .refreshToken = QStringLiteral("refresh-token"),
                     .expiresAt = QDateTime::currentDateTime().addSecs(3600)});
        viewModel = std::make_unique<DashboardViewModel>(*container);
    }

    bool waitFor(const std::function<bool()>& condition) {
        return QTest::qWaitFor(condition, 5000);
    }

    bool waitForReady() {
        return waitFor([&] { return viewModel->frame() == DashboardViewModel::Frame::Ready; });
    }

    QTemporaryDir dir;
    AppPaths paths;
    // False for a first sign-in on this machine: the tour is due.
    bool tourSeen = true;
    ManualPhotoUploader* uploads = nullptr;
    std::unique_ptr<AppContainer> container;
    std::unique_ptr<DashboardViewModel> viewModel;
    QList<QUrl> opened;
};

} // namespace zorvek::test
