/*
 * Adapts a platform directory watcher to the folder-watch interface. watch() wraps the caller's
 * event handler in a filter that keeps only photo additions and removals and converts their kind,
 * passes errors on unchanged, and returns a subscription that owns the watcher. The repository
 * holds only a weak reference to the newest watcher, so it never keeps a watcher alive.
 */
#include "features/watcher/data/watcher_repository.h"

#include "core/utils/file_utils.h"

#include <utility>

namespace zorvek {

namespace {

// Any value no case matches, removed included, falls through to removed after the switch.
WatchEventKind kindOf(DirectoryChange change) {
    switch (change) {
    case DirectoryChange::added:
        return WatchEventKind::added;
    case DirectoryChange::modified:
        return WatchEventKind::modified;
    case DirectoryChange::removed:
        break;
    }
    return WatchEventKind::removed;
}

class WatcherSubscription final : public FolderSubscription {
public:
    explicit WatcherSubscription(std::shared_ptr<DirectoryWatcher> watcher)
        : m_watcher(std::move(watcher)) {}
    ~WatcherSubscription() override { release(); }
    WatcherSubscription(const WatcherSubscription&) = delete;
    WatcherSubscription& operator=(const WatcherSubscription&) = delete;

    // Stopping the watcher is immediate, so the cancellation has completed on return.
    Task<void> cancel() override {
        release();
        co_return;
    }

private:
    // std::exchange empties the pointer before stop(), so the watcher is stopped only once even
    // when cancel() runs and the destructor follows.
    void release() {
        if (auto watcher = std::exchange(m_watcher, nullptr))
            watcher->stop();
    }

    std::shared_ptr<DirectoryWatcher> m_watcher;
};

} // namespace

WatcherRepository::WatcherRepository(WatcherFactory factory)
    : m_factory(std::move(factory)) {}

std::unique_ptr<FolderSubscription> WatcherRepository::watch(const QString& folder,
                                                             FolderEventHandlers handlers) {
    DirectoryWatcher::Handlers forwarded;
    // _isImageEvent drops modified events, so only added and removed reach kindOf here; with no
    // caller handler, every event is dropped.
    forwarded.onEvent = [onEvent = std::move(handlers.onEvent)](const DirectoryEvent& event) {
        if (onEvent && _isImageEvent(event))
            onEvent(WatchEvent{.kind = kindOf(event.change), .path = event.path});
    };
    forwarded.onError = std::move(handlers.onError);
    std::shared_ptr<DirectoryWatcher> watcher = m_factory(folder, std::move(forwarded));
    m_lastWatcher = watcher;
    return std::make_unique<WatcherSubscription>(std::move(watcher));
}

DirectoryWatcher* WatcherRepository::lastWatcher() const {
    return m_lastWatcher.lock().get();
}

void WatcherRepository::dispose() {
    m_lastWatcher.reset();
}

bool WatcherRepository::_isImageEvent(const DirectoryEvent& event) {
    return event.change != DirectoryChange::modified && FileUtils::isImageFile(event.path);
}

} // namespace zorvek
