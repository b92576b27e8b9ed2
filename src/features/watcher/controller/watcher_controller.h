#pragma once

#include "core/async/async_value.h"
#include "core/async/completer.h"
#include "core/async/keyed_async_mutex.h"
#include "core/async/task.h"
#include "features/tab/controller/per_tab_controller.h"
#include "features/tab/data/detected_file.h"
#include "features/watcher/controller/folder_follower.h"
#include "features/watcher/controller/tab_photo_store.h"
#include "features/watcher/controller/thumbnail_batcher.h"
#include "features/watcher/data/watcher_state.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace zorvek {

class AppDatabase;
class FileDialogs;
class FolderWatchSource;
class ImportScheduler;
class TabUploadQueue;
class ThumbnailService;
struct WatchEvent;

// One tab's photo list: restored from the store when the controller is made, grown by drops, the
// file dialog, the watch folder's scan and its events, shrunk by removals and deletions, and
// re-derived when the tab's album changes. The controller is the tab's state machine (restoring,
// stopped, started, following a folder) over three parts: TabPhotoStore writes new photos and
// queues them, ThumbnailBatcher folds thumbnails in, FolderFollower holds the folder
// subscription.
//
// - The state is loading while the tab is restored, then a WatcherState (or the restore's
//   failure), replaced whole on every change (stateChanged()). A path is in the list at most once.
// - Long work is cut into chunks with a yield between them: 500 photos when restoring and when
//   asking for the restored list's thumbnails, 200 per chunk of a drop, each drop chunk run
//   through the application's ImportScheduler. Thumbnails reach the state at most once per 200 ms.
// - Photos the user removed stay out for good: a drop, a scan or a watch event never brings them
//   back (the file dialog, an explicit choice, does).
// - After dispose() (closing the tab) nothing is written or published, also by work that was
//   waiting; the folder subscription, the flush timer, queued thumbnails and queued import chunks
//   are cancelled.
// - Start, stop, album switch and watch folder changes take effect one after the other, in the
//   order issued, and only after the restore (also when issued during it).
// - A store failure inside an operation ends that operation (its Task fails) and leaves the state
//   as last published. UI thread only.
class WatcherController final : public PerTabController, private TabPhotoList {
    Q_OBJECT

public:
    using State = AsyncValue<WatcherState>;

    // What a controller works with; all outlive it.
    struct Services {
        AppDatabase& database;
        ThumbnailService& thumbnails;
        ImportScheduler& imports;
        TabUploadQueue& uploadQueue; // the same tab's
        FolderWatchSource& folderWatch;
        FileDialogs& dialogs;
    };

    static constexpr int restoreChunk = TabPhotoStore::restoreChunk;
    static constexpr int thumbnailChunk = ThumbnailBatcher::backgroundChunk;
    static constexpr int dropChunk = 200;
    // Photos handed to the upload queue at once when a tab starts.
    static constexpr int startSlice = 2000;
    static constexpr int thumbnailFlushMs = ThumbnailBatcher::flushMs;

    // The three texts of a failed folder operation.
    static const QString accessDeniedMessage;
    static const QString scanFailedMessage;
    static const QString lostConnectionMessage;

    // Starts restoring the tab at once.
    WatcherController(QString tabId, Services services, QObject* parent = nullptr);
    ~WatcherController() override;

    const State& state() const noexcept { return m_state; }
    // The album the tab's photos are judged against; "" when the tab has none.
    const QString& albumTarget() const noexcept { return m_store.albumTarget(); }

    // Completes once the restore has ended (at once when it has): the state is then the restored
    // list, or the failure.
    Task<void> whenRestored();

    // Files and folders (searched recursively) dropped on the window; other files are ignored. A
    // newer drop on this tab stops an older one after the older one's current chunk.
    Task<void> addDroppedFiles(QStringList paths);
    // Shows the file dialog and adds the chosen photos, removed ones included.
    Task<void> pickFiles();
    // Takes the photo out of the tab for good; the file and its per-album records stay. The
    // upload queue is not told: the caller drops the photo's task.
    Task<void> removeFile(QString path);
    // The tab's album changed (its row already holds the new one): every status is re-derived
    // for that album and the upload queue rebuilt from the list.
    Task<void> switchAlbum(QString eventTarget);
    void clearError();

    // The watch folder.
    Task<void> selectFolder();
    // Sets the watch folder as selectFolder() does after its dialog.
    Task<void> setWatchedFolder(QString folder);
    Task<void> startWatching();
    Task<void> stopWatching();
    Task<void> clearWatchedFolder();

    // A stored per-album status read as a photo's status and progress: "success" is done (1.0),
    // "failed" is failed, anything else (an interrupted "uploading" too) or no record is pending.
    static DetectedFileChanges _statusFromString(const std::optional<QString>& albumStatus) {
        return statusFromAlbumRecord(albumStatus);
    }

signals:
    void stateChanged();

protected:
    void onDispose() override;

private:
    Task<void> _restore();
    // Waits for the turn of a start, stop, switch or folder change; see m_transitions.
    Task<KeyedAsyncMutex::Guard> _transitionTurn();
    void _applyThumbnails(const QHash<QString, QString>& thumbnails);

    // TabPhotoList
    void listNewest(const QList<DetectedFile>& photos) override;
    bool isStarted() const override { return _hasValue() && m_state.value()->isWatching; }

    // False when the folder could not be listed (the error is then on show).
    Task<bool> _scanAndAdd(QString folder);
    void _subscribeToFolder(const QString& folder);
    Task<void> _onWatchEvent(WatchEvent event);
    void _onWatchError(const QString& reason);

    // The state's value, or the default state while there is none.
    WatcherState _current() const;
    // The same, moved out of the state for a change that is published right after it: the list is
    // then changed in place unless a screen still holds the last one (copy on write).
    WatcherState _takeCurrent();
    // Where the photo is in the state's list.
    std::optional<qsizetype> _positionOf(const QString& path) const;
    void _indexList(const QList<DetectedFile>& files);
    bool _hasValue() const noexcept { return m_state.value() != nullptr; }
    void _publish(WatcherState next);
    void _setState(State next);
    // Takes the photo out of the list and publishes, if it is there.
    void _dropFromList(const QString& path);
    static DetectedFile _newPhoto(const QString& path, const QString& fileName);

    TabUploadQueue& m_uploadQueue;
    ThumbnailService& m_thumbnailService;
    ImportScheduler& m_imports;
    FileDialogs& m_dialogs;
    TabPhotoStore m_store;
    ThumbnailBatcher m_thumbnails;
    FolderFollower m_folder;

    State m_state = State::loading();
    // The paths of the state's list, each with its position counted from the list's end (the
    // oldest photo is 0): new photos go to the front, so the positions of the others stay valid.
    // An added photo, a chunk or a thumbnail finds its place without walking the list.
    QHash<QString, qsizetype> m_listedPaths;
    quint64 m_dropGeneration = 0;
    Completer<void> m_restored;
    // The restore, then each start, stop, album switch and watch folder change in the order they
    // were issued: one finishes before the next begins, so none acts on a list still being read
    // or on a half-done predecessor.
    KeyedAsyncMutex m_transitions;
};

} // namespace zorvek
