#include "features/watcher/controller/folder_follower.h"

#include <utility>

namespace zorvek {

namespace {

Task<void> cancelled(std::unique_ptr<FolderSubscription> subscription) {
    if (!subscription)
        co_return;
    // The subscription lives in this frame until its cancellation has completed.
    auto cancelling = subscription->cancel();
    co_await std::move(cancelling);
}

} // namespace

FolderFollower::FolderFollower(FolderWatchSource& source, std::shared_ptr<const DisposeFlag> life)
    : m_source(source)
    , m_life(std::move(life)) {}

void FolderFollower::follow(const QString& folder, FolderEventHandlers handlers) {
    if (m_subscription)
        stop().detach();
    const quint64 generation = ++*m_generation;
    // Disposal first: once the flag is set the owner of the handlers may be gone.
    const auto current = [life = m_life, counter = m_generation, generation] {
        return !life->disposed() && *counter == generation;
    };
    FolderEventHandlers guarded{
        .onEvent =
            [current, onEvent = std::move(handlers.onEvent)](const WatchEvent& event) {
                if (current())
                    onEvent(event);
            },
        .onError =
            [current, onError = std::move(handlers.onError)](const QString& reason) {
                if (current())
                    onError(reason);
            }};
    m_subscription = m_source.watch(folder, std::move(guarded));
}

Task<void> FolderFollower::stop() {
    ++*m_generation;
    return cancelled(std::move(m_subscription));
}

} // namespace zorvek
