#include "features/watcher/controller/watcher_controller.h"

#include "core/async/timer_awaiter.h"
#include "core/logging/log.h"
#include "core/utils/file_utils.h"
#include "features/tab/controller/tab_upload_queue.h"
#include "features/watcher/data/file_dialogs.h"
#include "features/watcher/data/folder_image_search.h"
#include "features/watcher/data/folder_listing.h"
#include "features/watcher/data/folder_watch_source.h"
#include "features/watcher/data/import_scheduler.h"
#include "features/watcher/data/thumbnail_service.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <utility>

namespace zorvek {

using namespace Qt::StringLiterals;

const QString WatcherController::accessDeniedMessage =
    u"Cannot access this folder. Check its permissions and try again."_s;
const QString WatcherController::scanFailedMessage =
    u"Failed to scan the folder. Please try again."_s;
const QString WatcherController::lostConnectionMessage =
    u"Lost connection to the watched folder. Please restart watching."_s;

namespace {

// Gives a list read in full (which has no free room before its first element) room at its front,
// where drops put their photos: otherwise the first photo dropped after a restore moves every
// restored one, within that drop's chunk. Growing at the front leaves part of the new room there.
void reserveFront(QList<DetectedFile>& files) {
    if (files.isEmpty())
        return;
    files.prepend(DetectedFile{});
    files.removeFirst();
}

// A function, not a member: coroutines log after the controller may be gone.
const Log& watcherLog() {
    static const Log log(u"WatcherController");
    return log;
}

QString errorText(std::exception_ptr error) {
    return AsyncError::from(std::move(error)).message;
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
    , m_uploadQueue(services.uploadQueue)
    , m_thumbnailService(services.thumbnails)
    , m_imports(services.imports)
    , m_dialogs(services.dialogs)
    , m_store(this->tabId(), services.database, services.uploadQueue, *this, lifetime())
    , m_thumbnails(
          this->tabId(), services.thumbnails, lifetime(),
          [this](const QHash<QString, QString>& thumbnails) { _applyThumbnails(thumbnails); })
    , m_folder(services.folderWatch, lifetime()) {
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
    m_folder.stop().detach();
    m_thumbnails.cancel();
    m_imports.cancelTab(tabId());
    m_restored.complete();
}

Task<void> WatcherController::whenRestored() {
    const Completer<void> restored = m_restored;
    co_await restored.wait();
}

// --- state ---------------------------------------------------------------------------------------

WatcherState WatcherController::_current() const {
    const WatcherState* value = m_state.value();
    return value ? *value : WatcherState{};
}

WatcherState WatcherController::_takeCurrent() {
    std::optional<WatcherState> value = std::exchange(m_state, State::loading()).takeValue();
    return value ? std::move(*value) : WatcherState{};
}

std::optional<qsizetype> WatcherController::_positionOf(const QString& path) const {
    const auto found = m_listedPaths.constFind(path);
    if (found == m_listedPaths.cend() || !_hasValue())
        return std::nullopt;
    return m_state.value()->files.size() - 1 - *found;
}

void WatcherController::_indexList(const QList<DetectedFile>& files) {
    m_listedPaths.clear();
    m_listedPaths.reserve(files.size());
    for (qsizetype i = 0; i < files.size(); ++i)
        m_listedPaths.insert(files.at(i).path, files.size() - 1 - i);
}

void WatcherController::_publish(WatcherState next) {
    _setState(State::data(std::move(next)));
}

void WatcherController::_setState(State next) {
    m_state = std::move(next);
    emit stateChanged();
}

void WatcherController::_dropFromList(const QString& path) {
    const std::optional<qsizetype> at = _positionOf(path);
    if (!at)
        return;
    const qsizetype removed = m_listedPaths.take(path);
    // The photos after it (older ones) keep their positions from the end; the newer ones move.
    for (auto entry = m_listedPaths.begin(); entry != m_listedPaths.end(); ++entry)
        if (*entry > removed)
            --*entry;
    WatcherState next = _takeCurrent();
    next.files.removeAt(*at);
    _publish(std::move(next));
}

DetectedFile WatcherController::_newPhoto(const QString& path, const QString& fileName) {
    return DetectedFile{.path = path,
                        .fileName = fileName,
                        .detectedAt = QDateTime::currentDateTimeUtc(),
                        .status = FileStatus::pending,
                        .uploadProgress = 0.0};
}

// --- restore -------------------------------------------------------------------------------------

Task<KeyedAsyncMutex::Guard> WatcherController::_transitionTurn() {
    return m_transitions.lock(QString());
}

Task<void> WatcherController::_restore() {
    const auto life = lifetime();
    const QString tab = tabId();
    // Free at creation, so the restore holds it before anything else can ask.
    auto locking = _transitionTurn();
    const KeyedAsyncMutex::Guard turn = co_await std::move(locking);
    std::optional<StoredTab> stored;
    try {
        auto reading = m_store.restore();
        stored = co_await std::move(reading);
        if (life->disposed() || !stored)
            co_return;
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
        const QSet<QString> restored = pathsOf(stored->files);
        next.files.removeIf([&](const DetectedFile& file) { return restored.contains(file.path); });
        next.files.append(stored->files);
        if (!next.watchedFolder)
            next.watchedFolder = stored->watchedFolder;
    } else {
        next = WatcherState{.watchedFolder = stored->watchedFolder, .files = stored->files};
    }
    reserveFront(next.files);
    _indexList(next.files);
    _publish(std::move(next));
    m_restored.complete();
    watcherLog().info(u"restored %1 photo(s) of tab %2 in %3 chunk(s)"_s.arg(stored->files.size())
                          .arg(tab)
                          .arg(stored->chunks));
    if (!stored->failed.isEmpty())
        m_uploadQueue.restoreFailed(stored->failed);

    QStringList paths;
    paths.reserve(stored->files.size());
    for (const DetectedFile& file : stored->files)
        paths.append(file.path);
    m_thumbnails.requestInBackground(std::move(paths));
}

// --- thumbnails and the list ---------------------------------------------------------------------

void WatcherController::_applyThumbnails(const QHash<QString, QString>& thumbnails) {
    if (!_hasValue())
        return;
    QList<qsizetype> positions;
    for (auto result = thumbnails.cbegin(); result != thumbnails.cend(); ++result)
        if (const std::optional<qsizetype> at = _positionOf(result.key()))
            positions.append(*at);
    if (positions.isEmpty())
        return;
    WatcherState next = _takeCurrent();
    for (const qsizetype at : positions) {
        DetectedFile& file = next.files[at];
        file = file.copyWith({.thumbnailPath = thumbnails.value(file.path)});
    }
    _publish(std::move(next));
}

void WatcherController::listNewest(const QList<DetectedFile>& photos) {
    // Compared with the list right before publishing: a watch event may have added one of the
    // photos meanwhile, and a path stays unique in the list.
    QList<const DetectedFile*> added;
    for (const DetectedFile& photo : photos)
        if (!m_listedPaths.contains(photo.path))
            added.append(&photo);
    if (added.isEmpty())
        return;
    const auto life = lifetime();
    WatcherState next = _takeCurrent();
    // One in front of the other, so the batch's last photo comes first; QList keeps room at its
    // front, so this costs the batch, not the list.
    for (const DetectedFile* photo : added) {
        if (m_listedPaths.contains(photo->path))
            continue;
        m_listedPaths.insert(photo->path, next.files.size());
        next.files.prepend(*photo);
    }
    _publish(std::move(next));
    // Whoever observes the state may have closed the tab.
    if (life->disposed())
        return;
    for (const DetectedFile* photo : added)
        m_thumbnails.request(photo->path);
}

// --- adding photos -------------------------------------------------------------------------------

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
            if (m_listedPaths.contains(path) || m_store.isRemoved(path) || seen.contains(path))
                continue;
            seen.insert(path);
            photos.append(_newPhoto(path, FileUtils::fileName(path)));
        }
        if (!photos.isEmpty()) {
            // The scheduler never runs this work after the controller is gone: disposal (also
            // from the destructor) cancels the tab's waiting chunks.
            auto done = m_imports.runChunk(
                tabId(), [this, photos] { return m_store.persistAndEnqueue(photos); });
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
        auto adding = m_store.persistAndEnqueue({_newPhoto(file.path, file.name)});
        co_await std::move(adding);
        if (life->disposed())
            co_return;
    }
}

// --- removing and re-deriving --------------------------------------------------------------------

Task<void> WatcherController::removeFile(QString path) {
    const auto life = lifetime();
    auto removing = m_store.removePhoto(path);
    co_await std::move(removing);
    if (life->disposed())
        co_return;
    auto thumbnail = m_thumbnailService.deleteThumbnail(path);
    co_await std::move(thumbnail);
    if (life->disposed())
        co_return;
    m_thumbnails.forget(path);
    _dropFromList(path);
}

Task<void> WatcherController::switchAlbum(QString eventTarget) {
    const auto life = lifetime();
    auto locking = _transitionTurn();
    const KeyedAsyncMutex::Guard turn = co_await std::move(locking);
    if (life->disposed())
        co_return;
    if (!_hasValue()) {
        m_store.setAlbumTarget(eventTarget);
        co_return;
    }
    // A newer switch owns the outcome; this one stops at its next wait.
    const auto overtaken = [&] { return life->disposed() || albumTarget() != eventTarget; };
    const QList<DetectedFile> listed = _current().files;
    QStringList paths;
    paths.reserve(listed.size());
    for (const DetectedFile& file : listed)
        paths.append(file.path);
    auto switching = m_store.switchAlbum(eventTarget, std::move(paths));
    const QHash<QString, QString> albumStatus = co_await std::move(switching);
    if (overtaken())
        co_return;
    WatcherState next = _takeCurrent();
    for (DetectedFile& file : next.files) {
        const auto found = albumStatus.constFind(file.path);
        file = file.copyWith(statusFromAlbumRecord(
            found == albumStatus.cend() ? std::nullopt : std::optional(*found)));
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
    auto setting = setWatchedFolder(*folder);
    co_await std::move(setting);
}

Task<void> WatcherController::setWatchedFolder(QString folder) {
    const auto life = lifetime();
    auto locking = _transitionTurn();
    const KeyedAsyncMutex::Guard turn = co_await std::move(locking);
    if (life->disposed())
        co_return;
    auto storing = m_store.storeWatchedFolder(folder);
    co_await std::move(storing);
    if (life->disposed())
        co_return;
    _publish(_current().copyWith({.watchedFolder = folder}));
    auto scan = _scanAndAdd(folder);
    co_await std::move(scan);
    if (life->disposed())
        co_return;
    if (_current().isWatching)
        _subscribeToFolder(folder);
}

Task<void> WatcherController::startWatching() {
    const auto life = lifetime();
    auto locking = _transitionTurn();
    const KeyedAsyncMutex::Guard turn = co_await std::move(locking);
    if (life->disposed())
        co_return;
    const std::optional<QString> folder = _current().watchedFolder;
    if (folder) {
        auto scan = _scanAndAdd(*folder);
        const bool listed = co_await std::move(scan);
        if (life->disposed() || !listed)
            co_return;
    }
    // Oldest first, so the queue uploads in the order the photos arrived.
    QList<DetectedFile> waiting;
    if (const WatcherState* state = m_state.value())
        for (auto file = state->files.crbegin(); file != state->files.crend(); ++file)
            if (file->status == FileStatus::pending)
                waiting.append(*file);
    m_uploadQueue.resume();
    if (folder)
        _subscribeToFolder(*folder);
    // Started before the queue is filled, so a photo that arrives meanwhile is queued at once.
    _publish(_takeCurrent().copyWith({.isWatching = true, .clearError = true}));
    // A slice at a time, each one change of the queue, with a yield between: a tab of tens of
    // thousands of photos keeps the window responsive while it starts.
    for (qsizetype start = 0; start < waiting.size(); start += startSlice) {
        if (start > 0) {
            co_await yieldToEventLoop();
            if (life->disposed())
                co_return;
        }
        m_uploadQueue.enqueueAll(waiting.mid(start, startSlice));
    }
}

Task<void> WatcherController::stopWatching() {
    const auto life = lifetime();
    auto locking = _transitionTurn();
    const KeyedAsyncMutex::Guard turn = co_await std::move(locking);
    if (life->disposed())
        co_return;
    auto cancelling = m_folder.stop();
    co_await std::move(cancelling);
    if (life->disposed())
        co_return;
    if (_hasValue())
        _publish(_current().copyWith({.isWatching = false}));
}

Task<void> WatcherController::clearWatchedFolder() {
    const auto life = lifetime();
    auto locking = _transitionTurn();
    const KeyedAsyncMutex::Guard turn = co_await std::move(locking);
    if (life->disposed())
        co_return;
    auto cancelling = m_folder.stop();
    co_await std::move(cancelling);
    if (life->disposed())
        co_return;
    auto storing = m_store.storeWatchedFolder(std::nullopt);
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
            m_store.isRemoved(path) || seen.contains(path))
            continue;
        seen.insert(path);
        try {
            auto adding = m_store.persistAndEnqueue({_newPhoto(path, FileUtils::fileName(path))});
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
    m_folder.follow(folder,
                    {.onEvent = [this](const WatchEvent& event) { _onWatchEvent(event).detach(); },
                     .onError = [this](const QString& reason) { _onWatchError(reason); }});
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
            auto forgetting = m_store.forgetPhoto(event.path);
            co_await std::move(forgetting);
            if (life->disposed())
                co_return;
            auto thumbnail = m_thumbnailService.deleteThumbnail(event.path);
            co_await std::move(thumbnail);
            if (life->disposed())
                co_return;
            m_thumbnails.forget(event.path);
            _dropFromList(event.path);
        } else if (event.kind == WatchEventKind::added) {
            if (m_store.isRemoved(event.path))
                co_return;
            auto adding =
                m_store.persistAndEnqueue({_newPhoto(event.path, FileUtils::fileName(event.path))});
            co_await std::move(adding);
        }
    } catch (...) {
        watcherLog().severe(
            u"Handling the watch event for \"%1\" of tab %2 failed"_s.arg(event.path, tab),
            errorText(std::current_exception()));
    }
}

} // namespace zorvek
