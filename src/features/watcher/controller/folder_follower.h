#pragma once

#include "core/async/lifetime.h"
#include "core/async/task.h"
#include "features/watcher/data/folder_watch_source.h"

#include <QString>

#include <memory>

namespace zorvek {

// Follows at most one watch folder for a tab: a new follow() replaces the previous subscription,
// and once a subscription is replaced or cancelled none of its late events or errors is passed
// on, even while its own cancellation is still completing. Events stop too once the owner's
// lifetime is disposed. UI thread only.
class FolderFollower {
public:
    FolderFollower(FolderWatchSource& source, std::shared_ptr<const DisposeFlag> life);
    FolderFollower(const FolderFollower&) = delete;
    FolderFollower& operator=(const FolderFollower&) = delete;

    // Subscribes to `folder`, cancelling the current subscription without waiting for it.
    void follow(const QString& folder, FolderEventHandlers handlers);
    // Ends the current subscription, if any; completes once its cancellation has.
    Task<void> stop();

    bool following() const noexcept { return static_cast<bool>(m_subscription); }

private:
    FolderWatchSource& m_source;
    std::shared_ptr<const DisposeFlag> m_life;
    std::unique_ptr<FolderSubscription> m_subscription;
    // Counts subscriptions made and forgotten, so a late event of a replaced one is ignored.
    std::shared_ptr<quint64> m_generation = std::make_shared<quint64>(0);
};

} // namespace zorvek
