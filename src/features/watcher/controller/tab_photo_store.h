#pragma once

#include "core/async/lifetime.h"
#include "core/async/task.h"
#include "features/tab/data/detected_file.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace zorvek {

class AppDatabase;
class TabUploadQueue;

// What TabPhotoStore needs of the tab's photo list; the watcher controller is it.
class TabPhotoList {
public:
    virtual ~TabPhotoList() = default;
    // Puts the photos that are not listed yet in front of the list, the last given one first,
    // publishes once and asks for their thumbnails. A listed photo stays as it is.
    virtual void listNewest(const QList<DetectedFile>& photos) = 0;
    // Whether the tab is started: new photos are then queued at once.
    virtual bool isStarted() const = 0;
};

// A tab as the store holds it, read when its watcher is made.
struct StoredTab {
    std::optional<QString> watchedFolder;
    QList<DetectedFile> files;  // newest first, statuses for the tab's album
    QList<DetectedFile> failed; // the photos whose last upload into the album failed
    int chunks = 0;             // how many chunks the list was built in
};

// A stored per-album status read as a photo's status and progress: "success" is done (1.0),
// "failed" is failed, anything else (an interrupted "uploading" too) or no record is pending.
DetectedFileChanges statusFromAlbumRecord(const std::optional<QString>& albumStatus);

// Keeps a tab's photos in the local store and hands the new ones to the tab's upload queue. Knows
// the tab's album (as the watcher last learnt it) and the paths the user removed.
//
// Every call that writes is one store transaction, so a crash leaves a photo either wholly
// recorded (upload record and per-album record) or not at all. After the owner's lifetime is
// disposed nothing more is written, published or queued. UI thread only.
class TabPhotoStore {
public:
    static constexpr int restoreChunk = 500;

    TabPhotoStore(QString tabId, AppDatabase& database, TabUploadQueue& uploadQueue,
                  TabPhotoList& list, std::shared_ptr<const DisposeFlag> life);
    TabPhotoStore(const TabPhotoStore&) = delete;
    TabPhotoStore& operator=(const TabPhotoStore&) = delete;

    const QString& albumTarget() const noexcept { return m_albumTarget; }
    void setAlbumTarget(QString eventTarget) { m_albumTarget = std::move(eventTarget); }
    bool isRemoved(const QString& path) const { return m_removedPaths.contains(path); }

    // Reads the tab's album, removed paths, watch folder and photos; builds the list
    // restoreChunk records at a time with a yield between. Absent when disposed meanwhile.
    Task<std::optional<StoredTab>> restore();

    // One path for a single photo and a batch: writes the photos' records ("pending" upload
    // record; with an album, a "pending" per-album record unless one exists) in one transaction,
    // lists the new ones, and, on a started tab with an album, queues those not uploaded into the
    // album yet. A photo whose per-album record says it was uploaded (or failed) keeps that
    // status and is not queued again.
    Task<void> persistAndEnqueue(QList<DetectedFile> photos);

    // The user took the photo out of the tab for good: known as removed at once, then its upload
    // record deleted and its marker written in one transaction.
    Task<void> removePhoto(QString path);
    // The photo's file left the watch folder: its upload record and its per-album record for the
    // current album are deleted in one transaction; no marker.
    Task<void> forgetPhoto(QString path);

    // Stores the tab's watch folder in its row; absent forgets it.
    Task<void> storeWatchedFolder(std::optional<QString> folder);

    // The tab's album became `eventTarget`: gives every listed path a per-album record for it and
    // returns the tab's records in that album (path -> status), in one transaction. Nothing is
    // read for "" (no album).
    Task<QHash<QString, QString>> switchAlbum(QString eventTarget, QStringList paths);

private:
    QString m_tabId;
    AppDatabase& m_database;
    TabUploadQueue& m_uploadQueue;
    TabPhotoList& m_list;
    std::shared_ptr<const DisposeFlag> m_life;
    QString m_albumTarget;
    QSet<QString> m_removedPaths;
};

} // namespace zorvek
