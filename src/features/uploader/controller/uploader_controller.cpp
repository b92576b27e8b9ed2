#include "features/uploader/controller/uploader_controller.h"

#include "core/async/completer.h"
#include "core/async/lifetime.h"
#include "core/local/album_upload_record_dao.h"
#include "core/local/app_database.h"
#include "core/local/record_status.h"
#include "core/local/tab.h"
#include "core/local/tab_dao.h"
#include "core/logging/log.h"
#include "core/network/api_response.h"
#include "core/utils/general_error.h"
#include "features/uploader/controller/upload_slot_coordinator.h"
#include "features/uploader/data/album_settings_source.h"
#include "features/uploader/data/event_detail.h"
#include "features/uploader/data/photo_uploader.h"
#include "features/uploader/data/storage_limit_exceeded_exception.h"
#include "features/uploader/data/upload_progress.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace zorvek {

using namespace Qt::StringLiterals;

namespace detail {

// What an upload needs after its first wait. Uploads hold it themselves, so that they can finish,
// record their outcome and give their slot back after the controller is disposed or destroyed;
// the collaborators are application-wide and outlive every controller.
struct UploadQueueShared {
    QString tabId;
    Log log{u"UploaderController"};
    UploadSlotCoordinator& slotCoordinator;
    PhotoUploader& uploader;
    AlbumSettingsSource& albumSettings;
    AppDatabase& database;
    UploaderController::MicrosClock clock;
    // The album whose size limit was asked for last, and that request's result (pending or
    // finished). A failed request stays cached: no resizing for that album until it changes.
    std::optional<QString> limitAlbumId;
    std::optional<Completer<std::optional<int>>> limit;
};

} // namespace detail

namespace {

using Shared = detail::UploadQueueShared;

QString quoted(const QString& text) {
    return u'"' + text + u'"';
}

QString limitText(const std::optional<int>& limit) {
    return limit ? QString::number(*limit) : u"null"_s;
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

bool hasPath(const QList<UploadTask>& tasks, const QString& path) {
    return std::any_of(tasks.cbegin(), tasks.cend(),
                       [&](const UploadTask& task) { return task.file.path == path; });
}

// Asks for an album's settings and completes `result` with its limit; a failed request (or a
// source that breaks its promise and throws) completes it with no limit.
Task<void> fetchLimit(std::shared_ptr<Shared> shared, QString albumId,
                      Completer<std::optional<int>> result) {
    std::optional<int> limit;
    std::optional<QString> failure;
    try {
        auto request = shared->albumSettings.getEventDetail(albumId);
        const ApiResponse<EventDetail> response = co_await std::move(request);
        if (response.isSuccess()) {
            if (response.data)
                limit = response.data->maxDimension();
        } else {
            failure = response.errorMessage.value_or(u"null"_s);
        }
    } catch (...) {
        failure = errorTextForm(std::current_exception());
    }
    if (failure)
        shared->log.warning(u"tab=%1 event settings fetch FAILED for %2: %3 \u2014 falling back "
                            u"to no resize"_s.arg(shared->tabId, albumId, *failure));
    else
        shared->log.info(u"tab=%1 event settings for %2: maxDimension=%3"_s.arg(
            shared->tabId, albumId, limitText(limit)));
    result.complete(limit);
}

// The album's longest-edge limit: every upload of one album shares one request.
Task<std::optional<int>> maxDimensionFor(std::shared_ptr<Shared> shared, QString albumId) {
    if (shared->limitAlbumId != albumId) {
        shared->limitAlbumId = albumId;
        Completer<std::optional<int>> result;
        shared->limit.emplace(result);
        fetchLimit(shared, albumId, result).detach();
    }
    const Completer<std::optional<int>> cached = *shared->limit;
    co_return co_await cached.wait();
}

// Records an outcome in the photo's existing row for the album; never creates one.
Task<void> updateAlbumStatus(std::shared_ptr<Shared> shared, QString path, QString albumId,
                             QString status, std::optional<QString> error) {
    std::optional<qint64> uploadedAt;
    if (status == RecordStatus::success)
        uploadedAt = shared->clock() / 1000;
    std::optional<QStringView> errorMessage;
    if (error)
        errorMessage = QStringView(*error);
    const AlbumUploadRecordDao::StatusUpdate update{.filePath = path,
                                                    .tabId = shared->tabId,
                                                    .eventTarget = albumId,
                                                    .status = status,
                                                    .uploadedAt = uploadedAt,
                                                    .errorMessage = errorMessage};
    auto write = shared->database.albumUploadRecordDao().updateStatus(update);
    co_await std::move(write);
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

void UploaderController::setState(UploadQueueState next) {
    m_state = std::move(next);
    emit stateChanged();
}

void UploaderController::_updateDemand() {
    const qsizetype waiting = m_state.storageFull ? 0 : m_state.pending().size();
    m_shared->slotCoordinator.updateDemand(tabId(), static_cast<int>(waiting));
}

void UploaderController::enqueue(const DetectedFile& photo) {
    if (isDisposed())
        return;
    const Log& log = m_shared->log;
    if (hasPath(m_state.tasks, photo.path)) {
        log.info(
            u"tab=%1 enqueue skipped (already queued): %2"_s.arg(tabId(), quoted(photo.fileName)));
        return;
    }
    log.info(u"tab=%1 enqueue: %2"_s.arg(tabId(), quoted(photo.fileName)));
    QList<UploadTask> tasks = m_state.tasks;
    tasks.append(
        UploadTask::waiting(u"%1_%2"_s.arg(photo.path, QString::number(m_shared->clock())), photo));
    setState(m_state.copyWith({.tasks = std::move(tasks)}));
    _updateDemand();
}

void UploaderController::retry(const QString& path) {
    if (isDisposed())
        return;
    QList<UploadTask> tasks = m_state.tasks;
    const auto found = std::find_if(tasks.begin(), tasks.end(), [&](const UploadTask& task) {
        return task.file.path == path && task.status == UploadStatus::failed;
    });
    if (found == tasks.end())
        return;
    *found = UploadTask::waiting(found->id, found->file);
    setState(m_state.copyWith({.tasks = std::move(tasks), .storageFull = false}));
    _updateDemand();
}

void UploaderController::retryAllFailed() {
    if (isDisposed())
        return;
    QList<UploadTask> tasks = m_state.tasks;
    for (UploadTask& task : tasks)
        if (task.status == UploadStatus::failed)
            task = UploadTask::waiting(task.id, task.file);
    setState(m_state.copyWith({.tasks = std::move(tasks), .storageFull = false}));
    _updateDemand();
}

void UploaderController::removeTasks(const QStringList& paths) {
    if (isDisposed() || paths.isEmpty())
        return;
    QList<UploadTask> kept;
    for (const UploadTask& task : m_state.tasks)
        if (!paths.contains(task.file.path))
            kept.append(task);
    if (kept.size() == m_state.tasks.size())
        return;
    setState(m_state.copyWith({.tasks = std::move(kept)}));
    _updateDemand();
}

void UploaderController::restoreFailed(const QList<DetectedFile>& photos) {
    if (isDisposed())
        return;
    QList<UploadTask> tasks = m_state.tasks;
    const qsizetype before = tasks.size();
    for (const DetectedFile& photo : photos) {
        // Checked against what is added here too, so a photo listed twice gets one task.
        if (hasPath(tasks, photo.path))
            continue;
        UploadTask task = UploadTask::waiting(photo.path + u"_restored"_s, photo);
        task.status = UploadStatus::failed;
        tasks.append(std::move(task));
    }
    if (tasks.size() == before)
        return;
    // Failed tasks wait for a retry: the demand stays as it is.
    setState(m_state.copyWith({.tasks = std::move(tasks), .storageFull = false}));
}

void UploaderController::reseedForAlbum(const QList<DetectedFile>& photos) {
    if (isDisposed())
        return;
    m_shared->log.info(
        u"tab=%1 reseed for album switch: %2 files"_s.arg(tabId(), QString::number(photos.size())));
    QList<UploadTask> tasks;
    tasks.reserve(photos.size());
    // The photo list is newest first; the queue starts the oldest first.
    for (auto photo = photos.crbegin(); photo != photos.crend(); ++photo) {
        UploadTask task = UploadTask::waiting(photo->path, *photo);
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
        tasks.append(std::move(task));
    }
    setState(UploadQueueState{.tasks = std::move(tasks), .storageFull = false});
    _updateDemand();
}

void UploaderController::_onSlotGranted() {
    if (!isDisposed() && !m_state.storageFull) {
        const QList<UploadTask> waiting = m_state.pending();
        if (!waiting.isEmpty()) {
            m_shared->log.info(u"tab=%1 slot granted: active=%2 pending=%3"_s.arg(
                tabId(), QString::number(m_state.active().size()),
                QString::number(waiting.size())));
            // Runs up to its first wait before this returns, so its task is already uploading
            // when the next grant of the same dispatch looks for a waiting one. Its failures are
            // recorded by itself; what escapes goes to the uncaught-error handler.
            _upload(waiting.first()).detach();
            return;
        }
    }
    m_shared->slotCoordinator.release(tabId());
}

void UploaderController::_patchTask(const UploadTask& task) {
    std::optional<QList<UploadTask>> tasks = _patched(task);
    // A task removed meanwhile is not put back.
    if (tasks)
        setState(m_state.copyWith({.tasks = std::move(tasks)}));
}

std::optional<QList<UploadTask>> UploaderController::_patched(const UploadTask& task) const {
    bool replaced = false;
    QList<UploadTask> tasks = m_state.tasks;
    for (UploadTask& current : tasks) {
        if (current.id == task.id) {
            current = task;
            replaced = true;
        }
    }
    if (!replaced)
        return std::nullopt;
    return tasks;
}

void UploaderController::_markFailed(const UploadTask& task, const std::exception_ptr& error) {
    const UploadTask failed =
        task.copyWith({.status = UploadStatus::failed, .error = errorTextForm(error)});
    if (!isStorageLimit(error)) {
        _patchTask(failed);
        return;
    }
    // One new state for both changes; then no more slots are asked for.
    setState(m_state.copyWith({.tasks = _patched(failed), .storageFull = true}));
    _updateDemand();
}

Task<void> UploaderController::_upload(UploadTask task) {
    // Only these two are used after a wait, besides `this` while the flag says it is alive.
    const std::shared_ptr<detail::UploadQueueShared> shared = m_shared;
    const std::shared_ptr<const DisposeFlag> life = lifetime();
    const QString& tab = shared->tabId;
    const QString name = quoted(task.file.fileName);

    shared->log.info(u"tab=%1 task start: %2"_s.arg(tab, name));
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
        const QString sectionId = row->sectionId.value_or(QString());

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
