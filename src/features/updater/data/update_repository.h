#pragma once

#include "core/async/lifetime.h"
#include "core/async/task.h"
#include "core/async/worker_pool.h"
#include "core/logging/log.h"
#include "core/network/file_downloader.h"
#include "core/network/http_client.h"
#include "core/platform/installer_launcher.h"
#include "features/updater/data/models/update_info_model.h"

#include <QHash>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zorvek {

// The network and file work of the update: asks the version service for the newest build,
// downloads its installer, and has the platform verify and start it.
//
// It owns its own plain clients, without the gateway's request hook, so no credentials ever go to
// the version service or the download host. Each download goes into a fresh folder of its own in
// the temporary folder that only the current user may enter, so no other local user can swap the
// file between its verification and its start; where the platform's signature is detached, the
// signature file is fetched beside the installer. UI thread only.
class UpdateRepository {
public:
    struct Options {
        // The version service (ApiConstants::updateVersionCheckEndpoint).
        QUrl versionCheckEndpoint;
        // Where the private download folders are made.
        QString tempFolder;
        // Connect and receive time-outs of the check.
        std::chrono::milliseconds checkTimeout = std::chrono::seconds(8);
        // A download that receives nothing for this long fails.
        std::chrono::milliseconds downloadIdleTimeout = std::chrono::seconds(60);
    };

    UpdateRepository(Options options, std::shared_ptr<InstallerLauncher> launcher);
    ~UpdateRepository();
    UpdateRepository(const UpdateRepository&) = delete;
    UpdateRepository& operator=(const UpdateRepository&) = delete;

    // GET {versionCheckEndpoint}?platform=windows. Nothing when the service cannot be reached,
    // is too slow, answers outside 200 to 299, or sends an empty or unusable body; one warning
    // line ("Update check gave no answer: ...") says which.
    Task<std::optional<UpdateInfoModel>> fetchLatest();

    // Downloads the installer to {private folder}/{installerFileName(downloadUrl)}, reporting
    // received / total whenever the total is known. Returns the file's path. Throws
    // DownloadError (a refused name or address, a failed or silent download).
    Task<QString> download(UpdateInfoModel info, std::function<void(double)> onProgress);

    // Verifies the file's signature and starts it, off the UI thread; completes once it runs.
    // A file that fails is removed with its folder. Throws CodeSignatureError or
    // std::runtime_error.
    Task<void> openInstaller(QString file);

private:
    Options m_options;
    std::shared_ptr<InstallerLauncher> m_launcher;
    HttpClient m_client;
    FileDownloader m_downloader;
    WorkerPool m_launchWorker;
    // Each downloaded file's private folder.
    QHash<QString, QString> m_folders;
    Log m_log{u"UpdateRepository"};
    Lifetime m_lifetime;
};

// The installer's file name: the last segment of the address's path, percent-decoded. Throws
// DownloadError when that is empty, "." or "..", or holds a path separator, a drive colon or a
// control character.
QString installerFileName(const QUrl& downloadUrl);

} // namespace zorvek
