#include "features/uploader/controller/uploader_controller.h"

#include "core/async/lifetime.h"
#include "core/local/app_database.h"
#include "core/local/record_status.h"
#include "core/local/tab.h"
#include "core/local/tab_dao.h"
#include "core/logging/log.h"
#include "core/utils/general_error.h"
#include "features/uploader/controller/upload_queue_shared.h"
#include "features/uploader/controller/upload_slot_coordinator.h"
#include "features/uploader/data/photo_uploader.h"
#include "features/uploader/data/storage_limit_exceeded_exception.h"
#include "features/uploader/data/upload_progress.h"

#include <QSet>

#include <chrono>
#include <utility>

namespace zorvek {

using namespace Qt::StringLiterals;

namespace {

using detail::ensureAlbumRecord;
using detail::limitText;
using detail::maxDimensionFor;
using detail::updateAlbumStatus;

QString quoted(const QString& text) {
    return u'"' + text + u'"';
}

qint64 systemMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

bool isStorageLimit(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const StorageLimitExceededException&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

UploaderController::UploaderController(QString tabId, UploadSlotCoordinator& slotCoordinator,
                                       PhotoUploader& uploader, AlbumSettingsSource& albumSettings,
                                       AppDatabase& database, MicrosClock clock, QObject* parent)
    : PerTabController(tabId, parent)
    , m_shared(std::make_shared<detail::UploadQueueShared>(
          detail::UploadQueueShared{.tabId = tabId,
                                    .slotCoordinator = slotCoordinator,
                                    .uploader = uploader,
                                    .albumSettings = albumSettings,
                                    .database = database,
                                    .clock = clock ? std::move(clock) : systemMicros})) {
    // The coordinator calls back only while the tab is registered, and dispose() (which the
    // destructor runs at the latest) unregisters it.
    slotCoordinator.registerTab(this->tabId(), [this] { _onSlotGranted(); });
}

UploaderController::~UploaderController() {
    // Running uploads see the flag before anything of this object goes away.
    dispose();
}

void UploaderController::onDispose() {
    m_shared->slotCoordinator.unregisterTab(tabId());
}

void UploaderController::_publish() {
    emit stateChanged();
}

void UploaderController::_resetTasks(QList<UploadTask> tasks) {
    m_state.tasks = std::move(tasks);
    m_index.reset(m_state.tasks);
}

void UploaderController::_appendTask(UploadTask task) {
    m_index.added(task, m_state.tasks.size());
    m_state.tasks.append(std::move(task));
}

void UploaderController::_replaceAt(qsizetype at, UploadTask task) {
    m_index.statusChanged(at, m_state.tasks.at(at).status, task.status);
    // Detaches from the states handed out earlier, which keep what they showed.
    m_state.tasks[at] = std::move(task);
}

void UploaderController::_updateDemand() {
    const qsizetype waiting =
        m_state.storageFull || m_held ? 0 : m_index.count(UploadStatus::pending);
    m_shared->slotCoordinator.updateDemand(tabId(), static_cast<int>(waiting));
}

void UploaderController::enqueue(const DetectedFile& photo) {
    enqueueAll({photo});
}

void UploaderController::enqueueAll(const QList<DetectedFile>& photos) {
    if (isDisposed())
        return;
    const Log& log = m_shared->log;
    const qsizetype before = m_state.tasks.size();
    // One line per photo for a single one; a batch (a tab's start, a drop's chunk) gets one line
    // for what it queued and one for what it skipped, so starting a tab of tens of thousands of
    // photos does not spend its time writing as many log lines.
    const bool single = photos.size() == 1;
    qsizetype skipped = 0;
    for (const DetectedFile& photo : photos) {
        // The index holds the photos added by this call too, so a photo listed twice gets one.
        if (m_index.holds(photo.path)) {
            if (single)
                log.info(u"tab=%1 enqueue skipped (already queued): %2"_s.arg(
                    tabId(), quoted(photo.fileName)));
            ++skipped;
            continue;
        }
        if (single)
            log.info(u"tab=%1 enqueue: %2"_s.arg(tabId(), quoted(photo.fileName)));
        _appendTask(UploadTask::waiting(
            u"%1_%2"_s.arg(photo.path, QString::number(m_shared->clock())), photo));
    }
    const qsizetype added = m_state.tasks.size() - before;
    if (!single && added > 0)
        log.info(u"tab=%1 enqueue: %2 photo(s), from %3 to %4"_s.arg(
            tabId(), QString::number(added), quoted(m_state.tasks.at(before).file.fileName),
            quoted(m_state.tasks.constLast().file.fileName)));
    if (!single && skipped > 0)
        log.info(u"tab=%1 enqueue skipped (already queued): %2 photo(s)"_s.arg(
            tabId(), QString::number(skipped)));
    if (added == 0)
        return;
    _publish();
    _updateDemand();
}

void UploaderController::retry(const QString& path) {
    if (isDisposed())
        return;
    const std::optional<qsizetype> at = m_index.positionOf(path);
    if (!at || m_state.tasks.at(*at).status != UploadStatus::failed)
        return;
    const UploadTask& task = m_state.tasks.at(*at);
    _replaceAt(*at, UploadTask::waiting(task.id, task.file));
    m_state.storageFull = false;
    _publish();
    _updateDemand();
}

void UploaderController::retryAllFailed() {
    if (isDisposed())
        return;
    for (qsizetype at = 0; at < m_state.tasks.size(); ++at) {
        const UploadTask& task = m_state.tasks.at(at);
        if (task.status == UploadStatus::failed)
            _replaceAt(at, UploadTask::waiting(task.id, task.file));
    }
    m_state.storageFull = false;
    _publish();
    _updateDemand();
}

void UploaderController::removeTasks(const QStringList& paths) {
    if (isDisposed() || paths.isEmpty())
        return;
    const QSet<QString> removed(paths.cbegin(), paths.cend());
    QList<UploadTask> kept;
    kept.reserve(m_state.tasks.size());
    for (const UploadTask& task : m_state.tasks)
        if (!removed.contains(task.file.path))
            kept.append(task);
    if (kept.size() == m_state.tasks.size())
        return;
    _resetTasks(std::move(kept));
    _publish();
    _updateDemand();
}

void UploaderController::restoreFailed(const QList<DetectedFile>& photos) {
    if (isDisposed())
        return;
    const qsizetype before = m_state.tasks.size();
    for (const DetectedFile& photo : photos) {
        // The index holds the photos added here too, so a photo listed twice gets one task.
        if (m_index.holds(photo.path))
            continue;
        UploadTask task = UploadTask::waiting(photo.path + u"_restored"_s, photo);
        task.status = UploadStatus::failed;
        _appendTask(std::move(task));
    }
    if (m_state.tasks.size() == before)
        return;
    // Failed tasks wait for a retry: the demand stays as it is.
    m_state.storageFull = false;
    _publish();
}

void UploaderController::reseedForAlbum(const QString& albumId, const QList<DetectedFile>& photos,
                                        bool started) {
    if (isDisposed())
        return;
    m_shared->log.info(
        u"tab=%1 reseed for album switch: %2 files"_s.arg(tabId(), QString::number(photos.size())));
    const QString generation = QString::number(++m_generation);
    QList<UploadTask> tasks;
    tasks.reserve(photos.size());
    // The photo list is newest first; the queue starts the oldest first.
    for (auto photo = photos.crbegin(); photo != photos.crend(); ++photo) {
        UploadTask task = UploadTask::waiting(u"%1_g%2"_s.arg(photo->path, generation), *photo);
        task.progress = photo->uploadProgress;
        switch (photo->status) {
        case FileStatus::pending:
        case FileStatus::uploading:
            task.status = UploadStatus::pending;
            break;
        case FileStatus::done:
            task.status = UploadStatus::done;
            break;
        case FileStatus::failed:
            task.status = UploadStatus::failed;
            break;
        }
        if (const std::optional<UploadTask> running = _runningFor(photo->path, albumId);
            running && task.status == UploadStatus::pending)
            task = *running;
        tasks.append(std::move(task));
    }
    _resetTasks(std::move(tasks));
    m_state.storageFull = false;
    m_held = !started;
    _publish();
    _updateDemand();
}

void UploaderController::resume() {
    if (isDisposed() || !m_held)
        return;
    m_held = false;
    _updateDemand();
}

std::optional<UploadTask> UploaderController::_runningFor(const QString& path,
                                                          const QString& albumId) const {
    // At most one upload per granted slot: a handful.
    for (const RunningUpload& running : m_running)
        // One that has not read the album yet reads the new one from the tab's row.
        if (running.task.file.path == path &&
            (running.albumId.isEmpty() || running.albumId == albumId))
            return running.task;
    return std::nullopt;
}

void UploaderController::_onSlotGranted() {
    if (!isDisposed() && !m_state.storageFull) {
        if (const std::optional<qsizetype> first = m_index.firstPending()) {
            m_shared->log.info(u"tab=%1 slot granted: active=%2 pending=%3"_s.arg(
                tabId(), QString::number(m_index.count(UploadStatus::uploading)),
                QString::number(m_index.count(UploadStatus::pending))));
            // Runs up to its first wait before this returns, so its task is already uploading
            // when the next grant of the same dispatch looks for a waiting one. Its failures are
            // recorded by itself; what escapes goes to the uncaught-error handler.
            _upload(m_state.tasks.at(*first)).detach();
            return;
        }
    }
    m_shared->slotCoordinator.release(tabId());
}

void UploaderController::_patchTask(const UploadTask& task) {
    // A task removed meanwhile is not put back.
    if (_patched(task))
        _publish();
}

bool UploaderController::_patched(const UploadTask& task) {
    if (const auto running = m_running.find(task.id); running != m_running.end())
        running->task = task;
    const std::optional<qsizetype> at = m_index.positionOf(task.file.path);
    if (!at || m_state.tasks.at(*at).id != task.id)
        return false;
    _replaceAt(*at, task);
    return true;
}

void UploaderController::_markFailed(const UploadTask& task, const std::exception_ptr& error) {
    const UploadTask failed =
        task.copyWith({.status = UploadStatus::failed, .error = errorTextForm(error)});
    if (!isStorageLimit(error)) {
        _patchTask(failed);
        return;
    }
    // One new state for both changes; then no more slots are asked for.
    _patched(failed);
    m_state.storageFull = true;
    _publish();
    _updateDemand();
}

Task<void> UploaderController::_upload(UploadTask task) {
    // Only these two are used after a wait, besides `this` while the flag says it is alive.
    const std::shared_ptr<detail::UploadQueueShared> shared = m_shared;
    const std::shared_ptr<const DisposeFlag> life = lifetime();
    const QString& tab = shared->tabId;
    const QString name = quoted(task.file.fileName);

    shared->log.info(u"tab=%1 task start: %2"_s.arg(tab, name));
    m_running.insert(task.id, RunningUpload{.task = task});
    _patchTask(task.copyWith({.status = UploadStatus::uploading}));

    QString albumId;
    std::exception_ptr failure;
    try {
        auto readTab = shared->database.tabDao().getTabById(tab);
        const std::optional<Tab> row = co_await std::move(readTab);
        if (row && row->eventTarget)
            albumId = *row->eventTarget;
        if (albumId.isEmpty())
            throw GeneralError(u"No album selected for this tab yet."_s);
        if (!life->disposed())
            m_running[task.id].albumId = albumId;
        const QString sectionId = row->sectionId.value_or(QString());
        // Whatever queued the photo, its outcome has a row to go to before anything is sent.
        auto ensure = ensureAlbumRecord(shared, task.file.path, albumId);
        co_await std::move(ensure);

        auto readLimit = maxDimensionFor(shared, albumId);
        const std::optional<int> limit = co_await std::move(readLimit);
        shared->log.info(u"tab=%1 %2: eventId=%3 sectionId=%4 maxDimension=%5"_s.arg(
            tab, name, albumId, sectionId, limitText(limit)));

        UploadProgress progress = [this, life, task](double fraction) {
            if (!life->disposed())
                _patchTask(
                    task.copyWith({.status = UploadStatus::uploading, .progress = fraction}));
        };
        auto upload =
            shared->uploader.upload(task.file, albumId, limit, std::move(progress), sectionId, tab);
        co_await std::move(upload);

        shared->log.info(u"tab=%1 task done: %2 (album=%3)"_s.arg(tab, name, albumId));
        if (!life->disposed())
            _patchTask(task.copyWith({.status = UploadStatus::done, .progress = 1.0}));
        auto record =
            updateAlbumStatus(shared, task.file.path, albumId, RecordStatus::success, std::nullopt);
        co_await std::move(record);
    } catch (...) {
        failure = std::current_exception();
    }

    if (!life->disposed())
        m_running.remove(task.id);
    if (!failure) {
        shared->slotCoordinator.release(tab);
        co_return;
    }

    // The slot goes back whatever happens here; a failure to record the failure is rethrown
    // after that, to the uncaught-error handler.
    std::exception_ptr recordFailure;
    try {
        const QString errorText = errorTextForm(failure);
        shared->log.severe(
            u"tab=%1 task FAILED: %2 (album=%3) \u2014 %4"_s.arg(tab, name, albumId, errorText));
        if (!life->disposed())
            _markFailed(task, failure);
        if (!albumId.isEmpty()) {
            auto record =
                updateAlbumStatus(shared, task.file.path, albumId, RecordStatus::failed, errorText);
            co_await std::move(record);
        }
    } catch (...) {
        recordFailure = std::current_exception();
    }
    shared->slotCoordinator.release(tab);
    if (recordFailure)
        std::rethrow_exception(recordFailure);
}

} // namespace zorvek
