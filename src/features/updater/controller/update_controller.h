#pragma once

#include "core/async/lifetime.h"
#include "core/async/task.h"
#include "core/logging/log.h"
#include "features/updater/data/models/update_state.h"

#include <QObject>
#include <QString>

namespace zorvek {

class UpdateRepository;
class WindowService;

// The update flow of the whole run: checks for a newer build, downloads and starts its installer,
// and closes the program once the installer runs. Publishes one immutable UpdateState, replaced
// whole (stateChanged). Two checks may overlap; the last state written wins. UI thread only.
class UpdateController final : public QObject {
    Q_OBJECT

public:
    // The sentence the dialog shows when the download or the installer's start failed.
    static inline const QString failureMessage =
        QStringLiteral("Failed to download the update. Please try again.");

    // `installedBuild` is the build component of the program's own version (a whole number as
    // text); anything else counts as build 0.
    UpdateController(UpdateRepository& repository, WindowService& windows, QString installedBuild,
                     QObject* parent = nullptr);

    const UpdateState& state() const noexcept { return m_state; }

    // checking, then available with the newer build, upToDate, or idle when the version service
    // gave no usable answer.
    Task<void> checkForUpdate();
    // With a build on offer: downloading (progress as it comes), readyToInstall, the installer
    // verified and started, and the main window destroyed. Any failure on the way logs
    // "downloadAndOpen failed: {error}" (warning) and leaves error with failureMessage.
    Task<void> downloadAndOpen();
    // Back to idle, progress 0.0, everything else cleared.
    void dismiss();

signals:
    void stateChanged();

private:
    void setState(UpdateState next);

    UpdateRepository& m_repository;
    WindowService& m_windows;
    qint64 m_installedBuild;
    Log m_log{u"UpdateController"};
    UpdateState m_state;
    Lifetime m_lifetime;
};

// The installed build number from the build component of the version: a whole number, or 0 when
// the text is not one.
qint64 installedBuildNumber(const QString& buildComponent);

} // namespace zorvek
