#pragma once

#include "core/async/task.h"
#include "features/tab/controller/per_tab_controller.h"
#include "features/tab/controller/tab_upload_queue.h"
#include "features/tab/data/detected_file.h"
#include "features/uploader/controller/upload_task_index.h"
#include "features/uploader/data/models/upload_queue_state.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace zorvek {

class AlbumSettingsSource;
class AppDatabase;
class PhotoUploader;
class UploadSlotCoordinator;

namespace detail {
struct UploadQueueShared;
}

// The upload queue of one tab: the photos waiting, uploading, done or failed in this run.
//
// - It registers with the slot coordinator under its tab id when made, asks for as many slots
//   as it has waiting tasks (none while the storage allowance is used up), and starts one upload
//   per granted slot, oldest waiting task first. Each upload reads the tab's album and section
//   from the store, the album's size limit (one request per album, kept even when it failed),
//   runs the photo upload and records "success" or "failed" in the album's record of the photo.
// - Each operation publishes one new state and stateChanged() follows; nothing is retried
//   without the user. A state's task list is shared with earlier copies until it changes, so
//   holding a state costs nothing, and the index beside it makes enqueueing, finding a photo's
//   task and counting the waiting ones independent of the queue's length.
// - dispose() unregisters from the coordinator. Uploads that run then (or when the controller is
//   destroyed) carry on without it: they finish, record their outcome and give their slot back,
//   which happens exactly once per grant on every path. From dispose() on the state stays as it
//   is and the operations do nothing.
// - A failure that cannot even be recorded goes to the uncaught-error handler. UI thread only.
class UploaderController final : public PerTabController, public TabUploadQueue {
    Q_OBJECT

public:
    // Microseconds since the epoch: task ids, and (in milliseconds) when a photo was uploaded.
    using MicrosClock = std::function<qint64()>;

    // `clock` empty: the system clock.
    UploaderController(QString tabId, UploadSlotCoordinator& slotCoordinator,
                       PhotoUploader& uploader, AlbumSettingsSource& albumSettings,
                       AppDatabase& database, MicrosClock clock = {}, QObject* parent = nullptr);
    ~UploaderController() override;

    const UploadQueueState& state() const noexcept { return m_state; }

    void enqueue(const DetectedFile& photo) override;
    void enqueueAll(const QList<DetectedFile>& photos) override;
    void restoreFailed(const QList<DetectedFile>& photos) override;
    void reseedForAlbum(const QString& albumId, const QList<DetectedFile>& photos,
                        bool started) override;
    void resume() override;
    // Sends the photo's failed task again; clears the storage-full stop.
    void retry(const QString& path);
    // Sends every failed task again; clears the storage-full stop.
    void retryAllFailed();
    // Drops the photos' tasks; uploads already running for them finish and record their outcome.
    void removeTasks(const QStringList& paths);

signals:
    void stateChanged();

protected:
    void onDispose() override;

private:
    void _publish();
    // Replaces the whole task list.
    void _resetTasks(QList<UploadTask> tasks);
    void _appendTask(UploadTask task);
    void _replaceAt(qsizetype at, UploadTask task);
    void _updateDemand();
    void _onSlotGranted();
    Task<void> _upload(UploadTask task);
    // Replaces the task with `task`'s id by it and publishes; a task no longer queued is not put
    // back.
    void _patchTask(const UploadTask& task);
    // That replacement without publishing; false when no task has that id.
    bool _patched(const UploadTask& task);
    void _markFailed(const UploadTask& task, const std::exception_ptr& error);
    // The photo's running upload, when it read `albumId` or has not read an album yet.
    std::optional<UploadTask> _runningFor(const QString& path, const QString& albumId) const;

    std::shared_ptr<detail::UploadQueueShared> m_shared;
    UploadQueueState m_state;
    UploadTaskIndex m_index;
    // An upload that runs now: its task as last published (kept also once a reseed or a removal
    // took it off the queue) and the album it read, "" until it has read one.
    struct RunningUpload {
        UploadTask task;
        QString albumId;
    };
    // By task id. A reseed for the album an upload read puts its task back instead of queuing the
    // photo a second time.
    QHash<QString, RunningUpload> m_running;
    // Counts the queue's generations (one per reseed): a reseeded task's id names its generation,
    // so an upload of an older one never finds a newer task.
    quint64 m_generation = 0;
    // A reseed on a stopped tab holds its waiting tasks back (no demand) until resume().
    bool m_held = false;
};

} // namespace zorvek
