#pragma once

#include "core/async/async_value.h"
#include "core/async/completer.h"
#include "core/async/task.h"
#include "features/watcher/data/detected_file.h"
#include "features/watcher/data/watcher_state.h"
#include "features/workspace/controller/per_tab_controller.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

namespace zorvek {

class AppDatabase;
class FileDialogs;
class FolderSubscription;
class FolderWatchSource;
class ImportScheduler;
class TabUploadQueue;
class ThumbnailService;
struct WatchEvent;

// One tab's photo list: restored from the store when the controller is made, grown by drops, the
// file dialog, the watch folder's scan and its events, shrunk by removals and deletions, and
// re-derived when the tab's album changes. Every new photo is written to the store, gets a
// "pending" per-album record when the tab has an album, and goes to the tab's upload queue while
// the tab is started.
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
// - A store failure inside an operation ends that operation (its Task fails) and leaves the state
//   as last published. UI thread only.
class WatcherController final : public PerTabController {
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

    static constexpr int restoreChunk = 500;
    static constexpr int thumbnailChunk = 500;
    static constexpr int dropChunk = 200;
    static constexpr int thumbnailFlushMs = 200;

    // The three texts of a failed folder operation.
    static const QString accessDeniedMessage;
    static const QString scanFailedMessage;
    static const QString lostConnectionMessage;

    // Starts restoring the tab at once.
    WatcherController(QString tabId, Services services, QObject* parent = nullptr);
    ~WatcherController() override;

    const State& state() const noexcept { return m_state; }
    // The album the tab's photos are judged against; "" when the tab has none.
    const QString& albumTarget() const noexcept { return m_albumTarget; }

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
    Task<void> startWatching();
    Task<void> stopWatching();
    Task<void> clearWatchedFolder();

    // A stored per-album status read as a photo's status and progress: "success" is done (1.0),
    // "failed" is failed, anything else (an interrupted "uploading" too) or no record is pending.
    static DetectedFileChanges _statusFromString(const std::optional<QString>& albumStatus);

signals:
    void stateChanged();

protected:
    void onDispose() override;

private:
    Task<void> _restore();
    Task<void> _scheduleThumbnailsInBackground(QStringList paths);
    Task<void> _scheduleThumbnail(QString path);
    void _flushThumbnails();

    Task<void> _persistAndEnqueue(DetectedFile photo);
    Task<void> _persistAndEnqueueBatch(QList<DetectedFile> photos);

    // False when the folder could not be listed (the error is then on show).
    Task<bool> _scanAndAdd(QString folder);
    void _subscribeToFolder(const QString& folder);
    Task<void> _cancelSubscription();
    Task<void> _onWatchEvent(WatchEvent event);
    void _onWatchError(const QString& reason);

    // The state's value, or the default state while there is none.
    WatcherState _current() const;
    bool _hasValue() const noexcept { return m_state.value() != nullptr; }
    void _publish(WatcherState next);
    void _setState(State next);
    // Takes the photo out of the list and publishes, if it is there.
    void _dropFromList(const QString& path);
    static DetectedFile _newPhoto(const QString& path, const QString& fileName);

    AppDatabase& m_database;
    ThumbnailService& m_thumbnails;
    ImportScheduler& m_imports;
    TabUploadQueue& m_uploadQueue;
    FolderWatchSource& m_folderWatch;
    FileDialogs& m_dialogs;

    State m_state = State::loading();
    QString m_albumTarget;
    QSet<QString> m_removedPaths;
    // The paths of the state's list, kept beside it so that an added photo or a chunk is checked
    // against the list without walking it.
    QSet<QString> m_listedPaths;
    quint64 m_dropGeneration = 0;
    std::unique_ptr<FolderSubscription> m_subscription;
    // Counts subscriptions made and forgotten, so a late event of a replaced one is ignored.
    quint64 m_subscriptionGeneration = 0;
    QHash<QString, QString> m_pendingThumbnails;
    QTimer m_flushTimer;
    Completer<void> m_restored;
};

} // namespace zorvek
