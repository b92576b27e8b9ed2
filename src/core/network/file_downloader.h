#pragma once

#include "core/async/task.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace zorvek {

// Streams GET answers to files on Qt Network: the body goes to disk as it arrives, never whole
// into memory. A plain client of its own: no request hook, so no credentials are ever attached.
// Only addresses that isPermittedDownloadAddress allows are fetched, redirects included. A
// download that receives nothing for `idleTimeout` fails; otherwise it may take as long as it
// needs. UI thread only.
class FileDownloader {
public:
    // Received bytes and the total, or -1 for the total when the server did not say.
    using Progress = std::function<void(qint64 received, qint64 total)>;

    explicit FileDownloader(std::chrono::milliseconds idleTimeout);
    ~FileDownloader();
    FileDownloader(const FileDownloader&) = delete;
    FileDownloader& operator=(const FileDownloader&) = delete;

    // Writes the answer to `target` (made or overwritten). Throws DownloadError, after removing
    // whatever part of `target` was written.
    Task<void> download(QUrl url, QString target, Progress onProgress = {});

private:
    std::chrono::milliseconds m_idleTimeout;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace zorvek
