#pragma once

#include "core/async/task.h"

#include <QString>

#include <functional>
#include <memory>

namespace zorvek {

enum class WatchEventKind { added, modified, removed };

// One change in a watched folder: a file (full path) that appeared completely written, changed
// or went away.
struct WatchEvent {
    WatchEventKind kind = WatchEventKind::added;
    QString path;

    bool operator==(const WatchEvent&) const = default;
};

// Where a subscription's events and its error go; both are called on the UI thread.
struct FolderEventHandlers {
    std::function<void(const WatchEvent&)> onEvent;
    std::function<void(const QString& reason)> onError;
};

// A live subscription to one folder. After cancel() has completed no handler is called again;
// destroying the subscription cancels it as well.
class FolderSubscription {
public:
    virtual ~FolderSubscription() = default;
    virtual Task<void> cancel() = 0;
};

// Subscribes to a folder's photo events. WatcherRepository is the real one (the platform's
// directory watcher, keeping only photos added or removed); tests substitute their own.
class FolderWatchSource {
public:
    virtual ~FolderWatchSource() = default;
    virtual std::unique_ptr<FolderSubscription> watch(const QString& folder,
                                                      FolderEventHandlers handlers) = 0;
};

} // namespace zorvek
