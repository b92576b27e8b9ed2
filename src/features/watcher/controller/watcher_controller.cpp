#include "features/watcher/controller/watcher_controller.h"

#include "core/async/timer_awaiter.h"
#include "core/local/album_upload_record_dao.h"
#include "core/local/album_upload_records_companion.h"
#include "core/local/app_database.h"
#include "core/local/app_deleted_file_dao.h"
#include "core/local/record_status.h"
#include "core/local/tab_dao.h"
#include "core/local/tabs_companion.h"
#include "core/local/upload_record_dao.h"
#include "core/local/upload_records_companion.h"
#include "core/logging/log.h"
#include "core/utils/file_utils.h"
#include "features/uploader/controller/tab_upload_queue.h"
#include "features/watcher/data/file_dialogs.h"
#include "features/watcher/data/folder_image_search.h"
#include "features/watcher/data/folder_listing.h"
#include "features/watcher/data/folder_watch_source.h"
#include "features/watcher/data/import_scheduler.h"
#include "features/watcher/data/thumbnail_service.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <utility>
#include <vector>

namespace zorvek {

using namespace Qt::StringLiterals;

const QString WatcherController::accessDeniedMessage =
    u"Cannot access this folder. Check its permissions and try again."_s;
const QString WatcherController::scanFailedMessage =
    u"Failed to scan the folder. Please try again."_s;
const QString WatcherController::lostConnectionMessage =
    u"Lost connection to the watched folder. Please restart watching."_s;

namespace {

// A function, not a member: coroutines log after the controller may be gone.
const Log& watcherLog() {
    static const Log log(u"WatcherController");
    return log;
}

QString errorText(std::exception_ptr error) {
    return AsyncError::from(std::move(error)).message;
}

UploadRecordsCompanion pendingRecordOf(const DetectedFile& photo, const QString& tabId) {
    return UploadRecordsCompanion{.filePath = photo.path,
                                  .tabId = tabId,
                                  .fileName = photo.fileName,
                                  .status = RecordStatus::pending,
                                  .detectedAt = photo.detectedAt.toMSecsSinceEpoch()};
}

QSet<QString> pathsOf(const QList<DetectedFile>& files) {
    QSet<QString> paths;
    paths.reserve(files.size());
    for (const DetectedFile& file : files)
        paths.insert(file.path);
    return paths;
}

} // namespace

WatcherController::WatcherController(QString tabId, Services services, QObject* parent)
    : PerTabController(std::move(tabId), parent)
    , m_database(services.database)
    , m_thumbnails(services.thumbnails)
    , m_imports(services.imports)
    , m_uploadQueue(services.uploadQueue)
    , m_folderWatch(services.folderWatch)
    , m_dialogs(services.dialogs) {
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(thumbnailFlushMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &WatcherController::_flushThumbnails);
    // The dispose steps (onDispose) are in place before the restore first waits, so a tab closed
    // while it is restored is cleaned up as well.
    _restore().detach();
}

WatcherController::~WatcherController() {
    // Whoever drops the last reference without closing the tab still cancels what the tab has
    // queued elsewhere: the scheduler must never run a chunk of a controller that is gone.
    dispose();
}

void WatcherController::onDispose() {
    _cancelSubscription().detach();
    m_flushTimer.stop();
    m_thumbnails.cancelTab(tabId());
    m_imports.cancelTab(tabId());
    m_restored.complete();
}

Task<void> WatcherController::whenRestored() {
    const Completer<void> restored = m_restored;
    co_await restored.wait();
}

DetectedFileChanges
WatcherController::_statusFromString(const std::optional<QString>& albumStatus) {
    if (albumStatus == RecordStatus::success)
        return {.status = FileStatus::done, .uploadProgress = 1.0};
    if (albumStatus == RecordStatus::failed)
        return {.status = FileStatus::failed, .uploadProgress = 0.0};
    return {.status = FileStatus::pending, .uploadProgress = 0.0};
}

// --- state ---------------------------------------------------------------------------------------

WatcherState WatcherController::_current() const {
    const WatcherState* value = m_state.value();
    return value ? *value : WatcherState{};
}

void WatcherController::_publish(WatcherState next) {
    _setState(State::data(std::move(next)));
}

void WatcherController::_setState(State next) {
    m_state = std::move(next);
    emit stateChanged();
}

void WatcherController::_dropFromList(const QString& path) {
    if (!_hasValue())
        return;
    WatcherState next = _current();
    const auto removed =
        next.files.removeIf([&](const DetectedFile& file) { return file.path == path; });
    if (removed > 0) {
        m_listedPaths.remove(path);
        _publish(std::move(next));
    }
}

DetectedFile WatcherController::_newPhoto(const QString& path, const QString& fileName) {
    return DetectedFile{.path = path,
                        .fileName = fileName,
                        .detectedAt = QDateTime::currentDateTime(),
                        .status = FileStatus::pending,
                        .uploadProgress = 0.0};
}

// --- restore -------------------------------------------------------------------------------------

Task<void> WatcherController::_restore() {
    const auto life = lifetime();
    const QString tab = tabId();
    std::optional<QString> storedFolder;
    QList<DetectedFile> files;
    QList<DetectedFile> failed;
    int chunks = 0;
    try {
        auto readRemoved = m_database.appDeletedFileDao().getDeletedPaths(tab);
        const QSet<QString> removed = co_await std::move(readRemoved);
        if (life->disposed())
            co_return;
        m_removedPaths.unite(removed);

        auto readTab = m_database.tabDao().getTabById(tab);
        const std::optional<Tab> row = co_await std::move(readTab);
        if (life->disposed())
            co_return;
        m_albumTarget = row && row->eventTarget ? *row->eventTarget : QString();
        storedFolder = row ? row->watchedFolder : std::nullopt;
        const QString album = m_albumTarget;

        auto readRecords = m_database.uploadRecordDao().getRecordsByTab(tab);
        const std::vector<UploadRecord> records = co_await std::move(readRecords);
        if (life->disposed())
            co_return;

        QHash<QString, QString> albumStatus;
        if (!album.isEmpty()) {
            auto readAlbum = m_database.albumUploadRecordDao().getRecordsByTabAndEvent(tab, album);
            const std::vector<AlbumUploadRecord> albumRecords = co_await std::move(readAlbum);
            if (life->disposed())
                co_return;
            albumStatus.reserve(static_cast<qsizetype>(albumRecords.size()));
            for (const AlbumUploadRecord& record : albumRecords)
                albumStatus.insert(record.filePath, record.status);
        }

        files.reserve(static_cast<qsizetype>(records.size()));
        const std::size_t chunk = restoreChunk;
        for (std::size_t start = 0; start < records.size(); start += chunk) {
            if (start > 0) {
                co_await yieldToEventLoop();
                if (life->disposed())
                    co_return;
            }
            ++chunks;
            const std::size_t end = std::min(start + chunk, records.size());
            for (std::size_t i = start; i < end; ++i) {
                const UploadRecord& record = records[i];
                const auto found = albumStatus.constFind(record.filePath);
                const DetectedFile photo{
                    .path = record.filePath,
                    .fileName = record.fileName,
                    .detectedAt = record.detectedAt
                                      ? QDateTime::fromMSecsSinceEpoch(*record.detectedAt)
                                      : QDateTime::currentDateTime()};
                files.append(photo.copyWith(_statusFromString(
                    found == albumStatus.cend() ? std::nullopt : std::optional(*found))));
                if (files.back().status == FileStatus::failed)
                    failed.append(files.back());
            }
        }
    } catch (...) {
        if (life->disposed())
            co_return;
        watcherLog().severe(u"Restoring the photos of tab %1 failed"_s.arg(tab),
                            errorText(std::current_exception()));
        _setState(State::error(std::current_exception()));
        // Later operations start from an empty list.
        m_listedPaths.clear();
        m_restored.complete();
        co_return;
    }

    // An operation that finished while the tab was being read (a drop, a chosen photo) has
    // published its photos already; they are newer than anything stored before, so they stay in
    // front.
    WatcherState next;
    if (const WatcherState* early = m_state.value()) {
        next = *early;
        const QSet<QString> restored = pathsOf(files);
        next.files.removeIf([&](const DetectedFile& file) { return restored.contains(file.path); });
        next.files.append(files);
        if (!next.watchedFolder)
            next.watchedFolder = storedFolder;
    } else {
        next = WatcherState{.watchedFolder = storedFolder, .files = files};
    }
    m_listedPaths = pathsOf(next.files);
    _publish(std::move(next));
    m_restored.complete();
    watcherLog().info(
        u"restored %1 photo(s) of tab %2 in %3 chunk(s)"_s.arg(files.size()).arg(tab).arg(chunks));
    if (!failed.isEmpty())
        m_uploadQueue.restoreFailed(failed);

    QStringList paths;
    paths.reserve(files.size());
    for (const DetectedFile& file : files)
        paths.append(file.path);
    _scheduleThumbnailsInBackground(std::move(paths)).detach();
}

// --- thumbnails ----------------------------------------------------------------------------------

Task<void> WatcherController::_scheduleThumbnailsInBackground(QStringList paths) {
    const auto life = lifetime();
    for (qsizetype start = 0; start < paths.size(); start += thumbnailChunk) {
        if (start > 0)
            co_await yieldToEventLoop();
        if (life->disposed())
            co_return;
        const qsizetype end = std::min(start + thumbnailChunk, paths.size());
        for (qsizetype i = start; i < end; ++i)
            _scheduleThumbnail(paths.at(i)).detach();
    }
}

Task<void> WatcherController::_scheduleThumbnail(QString path) {
    const auto life = lifetime();
    auto asking = m_thumbnails.getOrCreate(tabId(), path);
    const std::optional<QString> thumbnail = co_await std::move(asking);
    if (life->disposed() || !thumbnail)
        co_return;
    m_pendingThumbnails.insert(path, *thumbnail);
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void WatcherController::_flushThumbnails() {
    if (isDisposed() || m_pendingThumbnails.isEmpty())
        return;
    const QHash<QString, QString> results = std::exchange(m_pendingThumbnails, {});
    if (!_hasValue())
        return;
    WatcherState next = _current();
    bool changed = false;
    for (DetectedFile& file : next.files) {
        const auto found = results.constFind(file.path);
        if (found == results.cend())
            continue;
        file = file.copyWith({.thumbnailPath = *found});
        changed = true;
    }
    if (changed)
        _publish(std::move(next));
}

// --- adding photos -------------------------------------------------------------------------------

Task<void> WatcherController::_persistAndEnqueue(DetectedFile photo) {
    const auto life = lifetime();
    const QString tab = tabId();
    UploadRecordsCompanion record = pendingRecordOf(photo, tab);
    auto write = m_database.uploadRecordDao().upsertRecord(std::move(record));
    co_await std::move(write);
    if (life->disposed())
        co_return;

    // The list is checked right before publishing: two events for one path add it once.
    if (!m_listedPaths.contains(photo.path)) {
        WatcherState next = _current();
        next.files.prepend(photo);
        m_listedPaths.insert(photo.path);
        _publish(std::move(next));
        // Whoever observes the state may have closed the tab.
        if (life->disposed())
            co_return;
        _scheduleThumbnail(photo.path).detach();
    }

    const QString album = m_albumTarget;
    if (album.isEmpty())
        co_return;
    auto ensure = m_database.albumUploadRecordDao().ensurePending(
        {.filePath = photo.path, .tabId = tab, .eventTarget = album});
    co_await std::move(ensure);
    if (life->disposed())
        co_return;
    if (_current().isWatching)
        m_uploadQueue.enqueue(photo);
}

Task<void> WatcherController::_persistAndEnqueueBatch(QList<DetectedFile> photos) {
    const auto life = lifetime();
    const QString tab = tabId();
    std::vector<UploadRecordsCompanion> records;
    records.reserve(static_cast<std::size_t>(photos.size()));
    for (const DetectedFile& photo : photos)
        records.push_back(pendingRecordOf(photo, tab));
    auto write = m_database.uploadRecordDao().upsertRecords(std::move(records));
    co_await std::move(write);
    if (life->disposed())
        co_return;

    // The caller compared the batch with the list before its import began; a watch event may
    // have added one of the photos since, and a path stays unique in the list.
    WatcherState next = _current();
    QList<DetectedFile> files;
    files.reserve(photos.size() + next.files.size());
    for (auto photo = photos.crbegin(); photo != photos.crend(); ++photo) {
        if (m_listedPaths.contains(photo->path))
            continue;
        m_listedPaths.insert(photo->path);
        files.append(*photo);
    }
    files.append(next.files);
    next.files = std::move(files);
    _publish(std::move(next));
    if (life->disposed())
        co_return;
    for (const DetectedFile& photo : photos)
        _scheduleThumbnail(photo.path).detach();

    const QString album = m_albumTarget;
    if (album.isEmpty())
        co_return;
    std::vector<AlbumUploadRecordsCompanion> pending;
    pending.reserve(static_cast<std::size_t>(photos.size()));
    for (const DetectedFile& photo : photos)
        pending.push_back(AlbumUploadRecordsCompanion::insert(photo.path, tab, album));
    auto ensure = m_database.albumUploadRecordDao().ensurePendingBatch(std::move(pending));
    co_await std::move(ensure);
    if (life->disposed())
        co_return;
    if (_current().isWatching)
        m_uploadQueue.enqueueAll(photos);
}

Task<void> WatcherController::addDroppedFiles(QStringList paths) {
    const auto life = lifetime();
    const quint64 generation = ++m_dropGeneration;
    // Disposal first: once the flag is set `this` may be gone.
    const auto superseded = [&] { return life->disposed() || m_dropGeneration != generation; };

    QStringList folders;
    QStringList candidates;
    for (const QString& path : paths) {
        if (QFileInfo(path).isDir())
            folders.append(path);
        else if (FileUtils::isImageFile(path))
            candidates.append(path);
    }
    if (!folders.isEmpty()) {
        auto search = scanFoldersForImagesInBackground(std::move(folders));
        const QStringList found = co_await std::move(search);
        if (superseded())
            co_return;
        candidates.append(found);
    }
    if (candidates.isEmpty())
        co_return;

    // The list is checked through the live index, as it grows with each chunk; `seen` catches a
    // path found twice in this drop before its chunk is published.
    QSet<QString> seen;
    for (qsizetype start = 0; start < candidates.size(); start += dropChunk) {
        if (superseded())
            co_return;
        QList<DetectedFile> photos;
        const qsizetype end = std::min(start + dropChunk, candidates.size());
        for (qsizetype i = start; i < end; ++i) {
            const QString& path = candidates.at(i);
            if (m_listedPaths.contains(path) || m_removedPaths.contains(path) ||
                seen.contains(path))
                continue;
            seen.insert(path);
            photos.append(_newPhoto(path, FileUtils::fileName(path)));
        }
        if (!photos.isEmpty()) {
            // The scheduler never runs this work after the controller is gone: disposal (also
            // from the destructor) cancels the tab's waiting chunks.
            auto done = m_imports.runChunk(
                tabId(), [this, photos] { return _persistAndEnqueueBatch(photos); });
            co_await std::move(done);
            if (superseded())
                co_return;
        }
        co_await yieldToEventLoop();
    }
}

Task<void> WatcherController::pickFiles() {
    const auto life = lifetime();
    auto picking = m_dialogs.pickFiles(u"Choose Photos"_s, {u"jpg"_s, u"jpeg"_s, u"png"_s});
    const std::optional<QList<FileDialogs::ChosenFile>> chosen = co_await std::move(picking);
    if (life->disposed() || !chosen)
        co_return;
    // An explicit choice: a photo the user removed earlier comes back.
    for (const FileDialogs::ChosenFile& file : *chosen) {
        auto adding = _persistAndEnqueue(_newPhoto(file.path, file.name));
        co_await std::move(adding);
        if (life->disposed())
            co_return;
    }
}

// --- removing and re-deriving --------------------------------------------------------------------

Task<void> WatcherController::removeFile(QString path) {
    const auto life = lifetime();
    const QString tab = tabId();
    // Known as removed from the start, so an import running meanwhile does not add it again.
    m_removedPaths.insert(path);
    auto deleting = m_database.uploadRecordDao().deleteRecord(path, tab);
    co_await std::move(deleting);
    if (life->disposed())
        co_return;
    auto marking = m_database.appDeletedFileDao().addDeletedFile(path, tab);
    co_await std::move(marking);
    if (life->disposed())
        co_return;
    auto thumbnail = m_thumbnails.deleteThumbnail(path);
    co_await std::move(thumbnail);
    if (life->disposed())
        co_return;
    m_pendingThumbnails.remove(path);
    _dropFromList(path);
}

Task<void> WatcherController::switchAlbum(QString eventTarget) {
    const auto life = lifetime();
    m_albumTarget = eventTarget;
    if (!_hasValue())
        co_return;
    // A newer switch owns the outcome; this one stops at its next wait.
    const auto overtaken = [&] { return life->disposed() || m_albumTarget != eventTarget; };
    const QString tab = tabId();
    QHash<QString, QString> albumStatus;
    if (!eventTarget.isEmpty()) {
        // One transaction of INSERT OR IGNORE: the same outcome as one ensurePending per photo,
        // without a round trip per photo on a tab of tens of thousands.
        std::vector<AlbumUploadRecordsCompanion> pending;
        const WatcherState before = _current();
        pending.reserve(static_cast<std::size_t>(before.files.size()));
        for (const DetectedFile& file : before.files)
            pending.push_back(AlbumUploadRecordsCompanion::insert(file.path, tab, eventTarget));
        auto ensure = m_database.albumUploadRecordDao().ensurePendingBatch(std::move(pending));
        co_await std::move(ensure);
        if (overtaken())
            co_return;
        auto read = m_database.albumUploadRecordDao().getRecordsByTabAndEvent(tab, eventTarget);
        const std::vector<AlbumUploadRecord> records = co_await std::move(read);
        if (overtaken())
            co_return;
        albumStatus.reserve(static_cast<qsizetype>(records.size()));
        for (const AlbumUploadRecord& record : records)
            albumStatus.insert(record.filePath, record.status);
    }
    WatcherState next = _current();
    for (DetectedFile& file : next.files) {
        const auto found = albumStatus.constFind(file.path);
        file = file.copyWith(
            _statusFromString(found == albumStatus.cend() ? std::nullopt : std::optional(*found)));
    }
    const QList<DetectedFile> files = next.files;
    const bool started = next.isWatching;
    _publish(std::move(next));
    m_uploadQueue.reseedForAlbum(eventTarget, files, started);
}

void WatcherController::clearError() {
    if (_hasValue())
        _publish(_current().copyWith({.clearError = true}));
}

// --- the watch folder ----------------------------------------------------------------------------

Task<void> WatcherController::selectFolder() {
    const auto life = lifetime();
    auto picking = m_dialogs.pickFolder(u"Select Watch Folder"_s);
    const std::optional<QString> folder = co_await std::move(picking);
    if (life->disposed() || !folder)
        co_return;
    TabsCompanion row{.tabId = tabId(), .watchedFolder = *folder};
    auto storing = m_database.tabDao().updateTab(std::move(row));
    co_await std::move(storing);
    if (life->disposed())
        co_return;
    _publish(_current().copyWith({.watchedFolder = *folder}));
    auto scan = _scanAndAdd(*folder);
    co_await std::move(scan);
    if (life->disposed())
        co_return;
    if (_current().isWatching)
        _subscribeToFolder(*folder);
}

Task<void> WatcherController::startWatching() {
    const auto life = lifetime();
    const std::optional<QString> folder = _current().watchedFolder;
    if (folder) {
        auto scan = _scanAndAdd(*folder);
        const bool listed = co_await std::move(scan);
        if (life->disposed() || !listed)
            co_return;
    }
    // Oldest first, so the queue uploads in the order the photos arrived; one change for all.
    const QList<DetectedFile> files = _current().files;
    QList<DetectedFile> waiting;
    for (auto file = files.crbegin(); file != files.crend(); ++file)
        if (file->status == FileStatus::pending)
            waiting.append(*file);
    m_uploadQueue.resume();
    m_uploadQueue.enqueueAll(waiting);
    if (folder)
        _subscribeToFolder(*folder);
    _publish(_current().copyWith({.isWatching = true, .clearError = true}));
}

Task<void> WatcherController::stopWatching() {
    const auto life = lifetime();
    auto cancelling = _cancelSubscription();
    co_await std::move(cancelling);
    if (life->disposed())
        co_return;
    if (_hasValue())
        _publish(_current().copyWith({.isWatching = false}));
}

Task<void> WatcherController::clearWatchedFolder() {
    const auto life = lifetime();
    auto cancelling = _cancelSubscription();
    co_await std::move(cancelling);
    if (life->disposed())
        co_return;
    TabsCompanion row{.tabId = tabId(), .watchedFolder = ColumnValue<QString>::null()};
    auto storing = m_database.tabDao().updateTab(std::move(row));
    co_await std::move(storing);
    if (life->disposed())
        co_return;
    if (_hasValue())
        _publish(_current().copyWith({.clearWatchedFolder = true}));
}

Task<bool> WatcherController::_scanAndAdd(QString folder) {
    const auto life = lifetime();
    const FolderListing listing = FolderListing::of(folder);
    if (!listing.ok()) {
        const bool denied = listing.failure == FolderListing::Failure::accessDenied;
        watcherLog().warning(
            (denied ? u"scan folder access denied: %1"_s : u"scan folder failed: %1"_s)
                .arg(listing.error));
        _publish(_current().copyWith(
            {.isWatching = false, .error = denied ? accessDeniedMessage : scanFailedMessage}));
        co_return false;
    }
    QSet<QString> seen;
    for (const QString& path : listing.files) {
        if (!FileUtils::isImageFile(path) || m_listedPaths.contains(path) ||
            m_removedPaths.contains(path) || seen.contains(path))
            continue;
        seen.insert(path);
        try {
            auto adding = _persistAndEnqueue(_newPhoto(path, FileUtils::fileName(path)));
            co_await std::move(adding);
        } catch (...) {
            // One photo that could not be stored does not hold back the others.
            watcherLog().severe(u"Adding \"%1\" from the watch folder failed"_s.arg(path),
                                errorText(std::current_exception()));
        }
        if (life->disposed())
            co_return true;
    }
    co_return true;
}

void WatcherController::_subscribeToFolder(const QString& folder) {
    if (m_subscription)
        _cancelSubscription().detach();
    const quint64 generation = ++m_subscriptionGeneration;
    const auto life = lifetime();
    // Disposal first: once the flag is set `this` may be gone. A replaced subscription may still
    // deliver until its cancellation completes; its generation no longer matches.
    const auto current = [this, life, generation] {
        return !life->disposed() && m_subscriptionGeneration == generation;
    };
    FolderEventHandlers handlers{.onEvent =
                                     [this, current](const WatchEvent& event) {
                                         if (current())
                                             _onWatchEvent(event).detach();
                                     },
                                 .onError =
                                     [this, current](const QString& reason) {
                                         if (current())
                                             _onWatchError(reason);
                                     }};
    m_subscription = m_folderWatch.watch(folder, std::move(handlers));
}

Task<void> WatcherController::_cancelSubscription() {
    std::unique_ptr<FolderSubscription> subscription = std::move(m_subscription);
    ++m_subscriptionGeneration;
    if (!subscription)
        co_return;
    // The subscription lives in this frame until its cancellation has completed.
    auto cancelling = subscription->cancel();
    co_await std::move(cancelling);
}

void WatcherController::_onWatchError(const QString& reason) {
    watcherLog().warning(u"directory watcher stream error: %1"_s.arg(reason));
    if (_hasValue())
        _publish(_current().copyWith({.isWatching = false, .error = lostConnectionMessage}));
}

Task<void> WatcherController::_onWatchEvent(WatchEvent event) {
    const auto life = lifetime();
    if (!FileUtils::isImageFile(event.path))
        co_return;
    const QString tab = tabId();
    try {
        if (event.kind == WatchEventKind::removed) {
            // No removed-photo marker: a file that comes back is imported again.
            const QString album = m_albumTarget;
            auto deleting = m_database.uploadRecordDao().deleteRecord(event.path, tab);
            co_await std::move(deleting);
            if (life->disposed())
                co_return;
            if (!album.isEmpty()) {
                auto deletingAlbum =
                    m_database.albumUploadRecordDao().deleteRecord(event.path, tab, album);
                co_await std::move(deletingAlbum);
                if (life->disposed())
                    co_return;
            }
            auto thumbnail = m_thumbnails.deleteThumbnail(event.path);
            co_await std::move(thumbnail);
            if (life->disposed())
                co_return;
            m_pendingThumbnails.remove(event.path);
            _dropFromList(event.path);
        } else if (event.kind == WatchEventKind::added) {
            if (m_removedPaths.contains(event.path))
                co_return;
            auto adding =
                _persistAndEnqueue(_newPhoto(event.path, FileUtils::fileName(event.path)));
            co_await std::move(adding);
        }
    } catch (...) {
        watcherLog().severe(
            u"Handling the watch event for \"%1\" of tab %2 failed"_s.arg(event.path, tab),
            errorText(std::current_exception()));
    }
}

} // namespace zorvek
