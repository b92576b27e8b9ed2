#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace zorvek {

enum class DirectoryChange { added, modified, removed };

// One change under a watched folder, with the file's full path (platform separators).
struct DirectoryEvent {
    DirectoryChange change = DirectoryChange::added;
    QString path;

    bool operator==(const DirectoryEvent&) const = default;
};

// Follows one folder and every folder below it, created later ones included, and reports its
// files as they come, change and go.
//
// - added: a file appeared completely written: its writer closed it, or it was moved or renamed
//   in whole (also every file of a folder moved in). A file still being written is not reported
//   until it is done, and one that goes away before that is never reported at all.
// - modified: a file reported before (or present at the start) was rewritten and is done again.
// - removed: a file went away (deleted, or moved or renamed away; also every file of a folder
//   that went). A rename inside the folder is a removed followed by an added.
// - error: the folder itself was deleted, moved or became unreadable, the system lost changes
//   (too many at once), or the folder could not be watched at all. The watcher has stopped when
//   the error arrives; it is the last call of the handlers.
//
// Handlers run on the thread that made the watcher (the UI thread), never inside the factory
// call, and may destroy the watcher. After stop() or destruction no handler is called again and
// the system's watch is released.
class DirectoryWatcher {
public:
    struct Handlers {
        std::function<void(const DirectoryEvent&)> onEvent;
        std::function<void(const QString& reason)> onError;
    };

    virtual ~DirectoryWatcher() = default;

    virtual const QString& folder() const = 0;
    // Idempotent; the watcher stays stopped.
    virtual void stop() = 0;
};

// The watcher of this OS: inotify on Linux, ReadDirectoryChangesW on Windows.
std::unique_ptr<DirectoryWatcher> createDirectoryWatcher(const QString& folder,
                                                         DirectoryWatcher::Handlers handlers);

} // namespace zorvek
