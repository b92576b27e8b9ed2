/*
 * Drives the update flow over UpdateRepository, publishing each step as a whole UpdateState
 * through setState. Both coroutines copy the lifetime flag before their first co_await and write
 * nothing once it is disposed; downloadAndOpen needs the info that a successful check stored.
 */
#include "features/updater/controller/update_controller.h"

#include "core/platform/window_service.h"
#include "features/updater/data/update_repository.h"

#include <exception>
#include <utility>

namespace zorvek {

// Trims first, so " 42 " gives 42, while "42a" does not parse and "-3" is negative; both of those
// give 0, which makes any offered build with a positive code count as newer.
qint64 installedBuildNumber(const QString& buildComponent) {
    bool whole = false;
    const qint64 number = buildComponent.trimmed().toLongLong(&whole);
    return whole && number >= 0 ? number : 0;
}

UpdateController::UpdateController(UpdateRepository& repository, WindowService& windows,
                                   QString installedBuild, QObject* parent)
    : QObject(parent)
    , m_repository(repository)
    , m_windows(windows)
    , m_installedBuild(installedBuildNumber(installedBuild)) {}

void UpdateController::setState(UpdateState next) {
    // Equal states emit nothing, so a repeated check that is already checking, or a dismiss from
    // idle, leaves listeners undisturbed.
    if (next == m_state)
        return;
    m_state = std::move(next);
    emit stateChanged();
}

Task<void> UpdateController::checkForUpdate() {
    const auto life = m_lifetime.flag();
    setState(m_state.copyWith({.status = UpdateStatus::checking}));
    Task<std::optional<UpdateInfoModel>> asking = m_repository.fetchLatest();
    const std::optional<UpdateInfoModel> latest = co_await std::move(asking);
    if (life->disposed())
        co_return;
    if (!latest) {
        setState(m_state.copyWith({.status = UpdateStatus::idle}));
        co_return;
    }
    // An installed 41 against an offered 42 gives available, with the info stored; 42 against 42
    // gives upToDate.
    if (m_installedBuild < latest->versionCode)
        setState(m_state.copyWith({.status = UpdateStatus::available, .info = *latest}));
    else
        setState(m_state.copyWith({.status = UpdateStatus::upToDate}));
}

Task<void> UpdateController::downloadAndOpen() {
    // A second start while one runs would race it for the same state.
    if (!m_state.info || m_state.status == UpdateStatus::downloading)
        co_return;
    const auto life = m_lifetime.flag();
    // Copied because the state may be replaced while the download is awaited, and dismiss clears
    // its info.
    const UpdateInfoModel info = *m_state.info;
    setState(m_state.copyWith(
        {.status = UpdateStatus::downloading, .progress = 0.0, .clearError = true}));
    QString failure;
    try {
        // Calls are made into locals first: g++ 12 destroys temporaries of a co_await
        // expression twice.
        Task<QString> downloading = m_repository.download(info, [this, life](double progress) {
            // The callback can still fire after dispose, so it checks the flag itself.
            if (!life->disposed())
                setState(m_state.copyWith({.progress = progress}));
        });
        const QString file = co_await std::move(downloading);
        if (life->disposed())
            co_return;
        setState(
            m_state.copyWith({.status = UpdateStatus::readyToInstall, .downloadedFile = file}));
        Task<void> starting = m_repository.openInstaller(file);
        co_await std::move(starting);
        if (life->disposed())
            co_return;
        m_windows.destroy();
        co_return;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    // A failure that arrives after dispose is neither logged nor published.
    if (life->disposed())
        co_return;
    m_log.warning(QStringLiteral("downloadAndOpen failed: %1").arg(failure));
    setState(m_state.copyWith({.status = UpdateStatus::error, .errorMessage = failureMessage}));
}

void UpdateController::dismiss() {
    setState(UpdateState{});
}

} // namespace zorvek
