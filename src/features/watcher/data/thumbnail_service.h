#pragma once

#include "core/async/task.h"
#include "core/imaging/image_work.h"
#include "core/platform/app_paths.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace zorvek {

// Makes the small previews of a tab's photos and keeps them as JPEG files in a cache folder, so
// later requests, also after a restart, are answered from disk.
//
// - Cache: the folder "zorvek_thumbnails" in the per-user temp folder, created on first need.
//   A photo's file there is named by the SHA-1 of its full path text (UTF-8), in lower-case hex,
//   followed by ".jpg": stable across runs, and nothing else of the photo goes into the name.
// - Requests wait in per-tab queues and are served one tab at a time in turn, at most
//   workerCount() at a time. Two requests for the same photo share one job, from any tab.
// - Worker threads ("thumbnail-worker-{i}") start together with the first job and take requests
//   in strict rotation; each makes its ImageWork once with the factory.
// - Nothing fails towards the caller: an unreadable or undecodable photo, a failed worker or an
//   unwritable cache file all answer absent, with a line in the "ThumbnailService" log.
//
// Application-wide. Destroying the service answers the waiting requests with absent; running
// jobs finish on their own. UI thread only.
class ThumbnailService {
public:
    // `workerCount` absent: defaultWorkerCount().
    ThumbnailService(const AppPaths& paths, ImageWorkFactory factory,
                     std::optional<int> workerCount = {});
    ~ThumbnailService();
    ThumbnailService(const ThumbnailService&) = delete;
    ThumbnailService& operator=(const ThumbnailService&) = delete;

    // The path of the photo's thumbnail file, or absent when none can be made. HEIC/HEIF photos
    // are answered absent at once; otherwise the request joins the one already in flight for the
    // photo or queues a job. A photo whose cache file exists is answered without reading it: the
    // requests made in one turn of the event loop are looked up together on the I/O thread.
    Task<std::optional<QString>> getOrCreate(const QString& tabId, const QString& photoPath);

    // Drops the tab's waiting requests, answering them absent; its running jobs finish normally.
    void cancelTab(const QString& tabId);

    // Deletes the photo's cache file if there is one; a failure is logged, never passed on.
    // A request for the photo that is waiting or running may write the file again afterwards.
    Task<void> deleteThumbnail(QString photoPath);

    // deleteThumbnail for every path, all started at once; done when all are.
    Task<void> deleteAll(QStringList photoPaths);

    QString cacheFolder() const;
    QString cacheFileFor(const QString& photoPath) const;
    int workerCount() const noexcept;

    // The smaller of the machine's logical processor count and 2, computed once per process.
    static int defaultWorkerCount();

    static constexpr int thumbnailEdge = 512;

private:
    struct Core;
    std::shared_ptr<Core> m_core;
};

} // namespace zorvek
