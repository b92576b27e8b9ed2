/*
 * Test doubles for the watcher's collaborators: an upload queue that logs every call into public
 * lists, file dialogs that answer with whatever the test stored beforehand, and a folder watch
 * source whose events the test delivers by calling the stored handlers itself. Tests set and read
 * the public fields directly, and nothing here acts on its own. The watch source and each
 * subscription it returns share one Watch record. Cancelling or destroying the subscription marks
 * that record, so live() stops reporting it, while watches keeps every record ever made.
 */
#pragma once

#include "core/async/task.h"
#include "features/tab/controller/tab_upload_queue.h"
#include "features/watcher/data/file_dialogs.h"
#include "features/watcher/data/folder_watch_source.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zorvek::test {

// The tab's upload queue, recording what the watcher hands it.
class RecordingUploadQueue final : public TabUploadQueue {
public:
    void enqueue(const DetectedFile& photo) override { enqueued.append(photo.path); }
    // Each call goes into enqueued, flattened together with single enqueue() calls, and also into
    // batches as one entry, so a test can tell one batch of three from three single calls.
    void enqueueAll(const QList<DetectedFile>& photos) override {
        QStringList paths;
        for (const DetectedFile& photo : photos)
            paths.append(photo.path);
        enqueued.append(paths);
        batches.append(paths);
    }
    void restoreFailed(const QList<DetectedFile>& photos) override { restored.append(photos); }
    void reseedForAlbum(const QString& albumId, const QList<DetectedFile>& photos,
                        bool started) override {
        reseeded.append(photos);
        reseededAlbums.append(albumId);
        reseededStarted.append(started);
    }
    void resume() override { ++resumed; }

    QStringList enqueued;
    QList<QStringList> batches; // what each enqueueAll() was given
    QList<QList<DetectedFile>> restored;
    QList<QList<DetectedFile>> reseeded;
    QStringList reseededAlbums;
    QList<bool> reseededStarted;
    int resumed = 0;
};

// Dialogs that answer what the test set (nothing: cancelled) and remember what was asked.
class ScriptedFileDialogs final : public FileDialogs {
public:
    // Records the title and the extensions (extensions keep only the latest request), then answers
    // with files as it stands at that moment; a nullopt answer stands for a cancelled dialog.
    Task<std::optional<QList<ChosenFile>>> pickFiles(QString title,
                                                     QStringList extensions) override {
        titles.append(title);
        askedExtensions = extensions;
        co_return files;
    }
    Task<std::optional<QString>> pickFolder(QString title) override {
        titles.append(title);
        co_return folder;
    }

    std::optional<QList<ChosenFile>> files;
    std::optional<QString> folder;
    QStringList titles;
    QStringList askedExtensions;
};

// A folder watch source whose events and errors the test delivers by hand.
class FakeFolderWatchSource final : public FolderWatchSource {
public:
    struct Watch {
        QString folder;
        FolderEventHandlers handlers;
        bool cancelled = false;
    };

    std::unique_ptr<FolderSubscription> watch(const QString& folder,
                                              FolderEventHandlers handlers) override {
        // The record is shared: the returned subscription holds one reference and watches holds
        // another, so the test can still read the handlers and the cancelled flag after the
        // controller drops its subscription.
        auto watch = std::make_shared<Watch>(Watch{folder, std::move(handlers)});
        watches.push_back(watch);
        return std::make_unique<Subscription>(watch);
    }

    // The subscriptions still live, oldest first.
    std::vector<std::shared_ptr<Watch>> live() const {
        std::vector<std::shared_ptr<Watch>> result;
        for (const auto& watch : watches)
            if (!watch->cancelled)
                result.push_back(watch);
        return result;
    }
    QStringList folders() const {
        QStringList result;
        for (const auto& watch : watches)
            result.append(watch->folder);
        return result;
    }

    // Every watch ever made, cancelled ones included, in the order watch() was called; folders()
    // reads from here, so it lists cancelled folders too.
    std::vector<std::shared_ptr<Watch>> watches;

private:
    class Subscription final : public FolderSubscription {
    public:
        explicit Subscription(std::shared_ptr<Watch> watch)
            : m_watch(std::move(watch)) {}
        // Destroying the subscription counts as cancelling it, so releasing the unique_ptr is
        // enough for live() to leave the watch out.
        ~Subscription() override { m_watch->cancelled = true; }
        // Completes at once, without suspending, after marking the shared record.
        Task<void> cancel() override {
            m_watch->cancelled = true;
            co_return;
        }

    private:
        std::shared_ptr<Watch> m_watch;
    };
};

} // namespace zorvek::test
