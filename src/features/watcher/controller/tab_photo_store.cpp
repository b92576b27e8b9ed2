/*
 * Persists a tab's photos and hands them to the upload queue. restore() reads the removed paths,
 * the tab row and its upload records, plus that album's per-file statuses when the tab has an
 * album. It then rebuilds the file list in chunks. persistAndEnqueue writes newly found photos,
 * lists them and queues the pending ones. Album statuses become file states through
 * statusFromAlbumRecord. m_albumTarget, set by restore and switchAlbum, decides which album every
 * later write and queueing uses.
 */
#include "features/watcher/controller/tab_photo_store.h"

#include "core/async/timer_awaiter.h"
#include "core/local/album_upload_record_dao.h"
#include "core/local/app_database.h"
#include "core/local/app_deleted_file_dao.h"
#include "core/local/record_status.h"
#include "core/local/tab_dao.h"
#include "core/local/tab_photo_dao.h"
#include "core/local/tabs_companion.h"
#include "core/local/upload_record_dao.h"
#include "core/local/upload_records_companion.h"
#include "features/tab/controller/tab_upload_queue.h"

#include <QDateTime>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace zorvek {

namespace {

// A newly found photo starts as a pending row, with its detection time stored as epoch
// milliseconds.
UploadRecordsCompanion pendingRecordOf(const DetectedFile& photo, const QString& tabId) {
    return UploadRecordsCompanion{.filePath = photo.path,
                                  .tabId = tabId,
                                  .fileName = photo.fileName,
                                  .status = RecordStatus::pending,
                                  .detectedAt = photo.detectedAt.toMSecsSinceEpoch()};
}

std::optional<QString> statusIn(const QHash<QString, QString>& statuses, const QString& path) {
    const auto found = statuses.constFind(path);
    return found == statuses.cend() ? std::nullopt : std::optional(*found);
}

} // namespace

// success gives done at 1.0 and failed gives failed at 0.0. No record at all, or any other status,
// counts as pending at 0.0.
DetectedFileChanges statusFromAlbumRecord(const std::optional<QString>& albumStatus) {
    if (albumStatus == RecordStatus::success)
        return {.status = FileStatus::done, .uploadProgress = 1.0};
    if (albumStatus == RecordStatus::failed)
        return {.status = FileStatus::failed, .uploadProgress = 0.0};
    return {.status = FileStatus::pending, .uploadProgress = 0.0};
}

TabPhotoStore::TabPhotoStore(QString tabId, AppDatabase& database, TabUploadQueue& uploadQueue,
                             TabPhotoList& list, std::shared_ptr<const DisposeFlag> life)
    : m_tabId(std::move(tabId))
    , m_database(database)
    , m_uploadQueue(uploadQueue)
    , m_list(list)
    , m_life(std::move(life)) {}

Task<std::optional<StoredTab>> TabPhotoStore::restore() {
    // The flag and tab id are copied because the store may be destroyed while a read is pending.
    // Each await is followed by a disposal check before any member is touched.
    const auto life = m_life;
    const QString tab = m_tabId;
    auto readRemoved = m_database.appDeletedFileDao().getDeletedPaths(tab);
    const QSet<QString> removed = co_await std::move(readRemoved);
    if (life->disposed())
        co_return std::nullopt;
    // Merged rather than replaced, so paths marked by removePhoto while this read was pending are
    // kept.
    m_removedPaths.unite(removed);

    auto readTab = m_database.tabDao().getTabById(tab);
    const std::optional<Tab> row = co_await std::move(readTab);
    if (life->disposed())
        co_return std::nullopt;
    // A missing row, or a tab without an album, leaves the target empty, which later steps treat
    // as no album.
    m_albumTarget = row && row->eventTarget ? *row->eventTarget : QString();
    const QString album = m_albumTarget;
    StoredTab stored{.watchedFolder = row ? row->watchedFolder : std::nullopt};

    auto readRecords = m_database.uploadRecordDao().getRecordsByTab(tab);
    const std::vector<UploadRecord> records = co_await std::move(readRecords);
    if (life->disposed())
        co_return std::nullopt;

    QHash<QString, QString> albumStatus;
    // Without an album no album statuses are read, so every record restores as pending.
    if (!album.isEmpty()) {
        auto readAlbum = m_database.albumUploadRecordDao().getRecordsByTabAndEvent(tab, album);
        const std::vector<AlbumUploadRecord> albumRecords = co_await std::move(readAlbum);
        if (life->disposed())
            co_return std::nullopt;
        albumStatus.reserve(static_cast<qsizetype>(albumRecords.size()));
        for (const AlbumUploadRecord& record : albumRecords)
            albumStatus.insert(record.filePath, record.status);
    }

    stored.files.reserve(static_cast<qsizetype>(records.size()));
    // Records become files restoreChunk at a time, yielding to the event loop between chunks. With
    // a chunk of 100, for example, 250 records give 0–99, 100–199 and 200–249, so stored.chunks
    // ends at 3.
    const std::size_t chunk = restoreChunk;
    for (std::size_t start = 0; start < records.size(); start += chunk) {
        if (start > 0) {
            co_await yieldToEventLoop();
            if (life->disposed())
                co_return std::nullopt;
        }
        ++stored.chunks;
        const std::size_t end = std::min(start + chunk, records.size());
        for (std::size_t i = start; i < end; ++i) {
            const UploadRecord& record = records[i];
            // A record without a detection time gets the current UTC time.
            const DetectedFile photo{
                .path = record.filePath,
                .fileName = record.fileName,
                .detectedAt = record.detectedAt
                                  ? QDateTime::fromMSecsSinceEpoch(*record.detectedAt, Qt::UTC)
                                  : QDateTime::currentDateTimeUtc()};
            stored.files.append(
                photo.copyWith(statusFromAlbumRecord(statusIn(albumStatus, record.filePath))));
            // Failed files are kept apart in stored.failed as well as in the full list.
            if (stored.files.back().status == FileStatus::failed)
                stored.failed.append(stored.files.back());
        }
    }
    co_return stored;
}

Task<void> TabPhotoStore::persistAndEnqueue(QList<DetectedFile> photos) {
    if (photos.isEmpty())
        co_return;
    const auto life = m_life;
    // The rows are written against this value, and the no-album check below uses it too, even if
    // switchAlbum runs during the await.
    const QString album = m_albumTarget;
    std::vector<UploadRecordsCompanion> records;
    records.reserve(static_cast<std::size_t>(photos.size()));
    for (const DetectedFile& photo : photos)
        records.push_back(pendingRecordOf(photo, m_tabId));
    auto write = m_database.tabPhotoDao().addPhotos(
        m_tabId, std::move(records), album.isEmpty() ? std::nullopt : std::optional(album));
    // addPhotos answers with the album status per path, which decides each photo's state below; a
    // path missing from the answer stays pending.
    const QHash<QString, QString> albumStatus = co_await std::move(write);
    if (life->disposed())
        co_return;

    QList<DetectedFile> waiting;
    QList<DetectedFile> failed;
    for (DetectedFile& photo : photos) {
        photo = photo.copyWith(statusFromAlbumRecord(statusIn(albumStatus, photo.path)));
        // Done photos are listed but neither queued nor restored.
        if (photo.status == FileStatus::pending)
            waiting.append(photo);
        else if (photo.status == FileStatus::failed)
            failed.append(photo);
    }
    m_list.listNewest(photos);
    // Whoever observes the list may have closed the tab.
    if (life->disposed() || album.isEmpty())
        co_return;
    // Failed photos go back to the queue as failed, while pending ones are enqueued only once the
    // list has been started.
    if (!failed.isEmpty())
        m_uploadQueue.restoreFailed(failed);
    if (m_list.isStarted() && !waiting.isEmpty())
        m_uploadQueue.enqueueAll(waiting);
}

Task<void> TabPhotoStore::removePhoto(QString path) {
    // Known as removed from the start, so an import running meanwhile does not add it again.
    m_removedPaths.insert(path);
    auto removing = m_database.tabPhotoDao().removePhoto(path, m_tabId);
    co_await std::move(removing);
}

Task<void> TabPhotoStore::forgetPhoto(QString path) {
    const QString album = m_albumTarget;
    auto forgetting = m_database.tabPhotoDao().forgetPhoto(
        path, m_tabId, album.isEmpty() ? std::nullopt : std::optional(album));
    co_await std::move(forgetting);
}

Task<void> TabPhotoStore::storeWatchedFolder(std::optional<QString> folder) {
    // Without a folder the column is set to null rather than left unchanged.
    TabsCompanion row{.tabId = m_tabId,
                      .watchedFolder =
                          folder ? ColumnValue<QString>(*folder) : ColumnValue<QString>::null()};
    auto storing = m_database.tabDao().updateTab(std::move(row));
    co_await std::move(storing);
}

Task<QHash<QString, QString>> TabPhotoStore::switchAlbum(QString eventTarget, QStringList paths) {
    // The target changes before the await, so calls made meanwhile already use the new album. An
    // empty target just clears it and returns no statuses.
    setAlbumTarget(eventTarget);
    if (eventTarget.isEmpty())
        co_return {};
    auto ensuring =
        m_database.tabPhotoDao().ensureAlbumRecords(m_tabId, eventTarget, std::move(paths));
    co_return co_await std::move(ensuring);
}

} // namespace zorvek
