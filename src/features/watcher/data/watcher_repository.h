#pragma once

#include "core/platform/directory_watcher.h"
#include "features/watcher/data/folder_watch_source.h"

#include <functional>
#include <memory>

namespace zorvek {

// The folder subscriptions of the whole program, on the platform's directory watcher: each
// watch() makes a watcher on the folder (subfolders included) and passes on only photos added
// or removed, and every error. The subscription owns its watcher; cancelling or destroying it
// releases the system's watch. UI thread only.
class WatcherRepository final : public FolderWatchSource {
public:
    using WatcherFactory = std::function<std::unique_ptr<DirectoryWatcher>(
        const QString& folder, DirectoryWatcher::Handlers handlers)>;

    // `factory` makes the directory watchers; the platform's by default.
    explicit WatcherRepository(WatcherFactory factory = createDirectoryWatcher);

    std::unique_ptr<FolderSubscription> watch(const QString& folder,
                                              FolderEventHandlers handlers) override;

    // The watcher made last while its subscription is alive; nothing after dispose().
    DirectoryWatcher* lastWatcher() const;
    void dispose();

    // Whether a watcher's event is passed on: a photo (FileUtils::isImageFile) added or removed.
    static bool _isImageEvent(const DirectoryEvent& event);

private:
    WatcherFactory m_factory;
    std::weak_ptr<DirectoryWatcher> m_lastWatcher;
};

} // namespace zorvek
