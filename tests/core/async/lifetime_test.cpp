/*
 * Tests Lifetime and the DisposeFlag it hands out. An owner's coroutine takes the flag before
 * suspending and checks it after resuming, so it returns without touching members once the owner
 * has been destroyed or disposed. The flag is a shared_ptr<const DisposeFlag> that outlives the
 * Lifetime and reads disposed after the Lifetime is gone. Lifetime can be neither copied nor
 * moved.
 */
#include "core/async/completer.h"
#include "core/async/lifetime.h"
#include "core/async/sync_wait.h"
#include "core/async/task.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace zorvek {
namespace {

using namespace std::chrono_literals;

// An owner whose coroutine uses its members across a wait, the way controllers do.
class Owner {
public:
    explicit Owner(std::shared_ptr<std::vector<std::string>> events)
        : m_events(std::move(events)) {}

    Task<void> refresh(Completer<int> rowsArrive) {
        // The flag and the events pointer are copied into the coroutine frame before the wait.
        // After resuming, the owner may be gone, so only these locals are used until the disposed
        // check passes.
        auto life = m_lifetime.flag();
        // This copy keeps the event log alive after the owner and its m_events are destroyed.
        auto events = m_events;
        events->push_back("started");
        const int rows = co_await rowsArrive.wait();
        if (life->disposed()) {
            events->push_back("stopped: owner disposed");
            co_return;
        }
        m_rows.push_back(rows); // touches the owner: only reached while it is alive
        events->push_back("stored " + std::to_string(rows));
    }

    void dispose() { m_lifetime.dispose(); }
    const std::vector<int>& rows() const { return m_rows; }

private:
    Lifetime m_lifetime;
    std::shared_ptr<std::vector<std::string>> m_events;
    std::vector<int> m_rows;
};

TEST(Lifetime, CoroutineOfADeletedOwnerStopsAtItsNextCheck) {
    auto events = std::make_shared<std::vector<std::string>>();
    auto owner = std::make_unique<Owner>(events);
    Completer<int> rows;
    Task<void> refresh = owner->refresh(rows);

    // Destroying the owner destroys its Lifetime, which marks the flag the coroutine holds as
    // disposed.
    owner.reset(); // deleted while the coroutine is suspended
    rows.complete(3);
    syncWait(std::move(refresh), 5s);

    EXPECT_EQ(*events, (std::vector<std::string>{"started", "stopped: owner disposed"}));
}

TEST(Lifetime, DisposeStopsCoroutinesOfALiveOwnerToo) {
    auto events = std::make_shared<std::vector<std::string>>();
    Owner owner(events);
    Completer<int> first;
    Completer<int> second;
    Task<void> kept = owner.refresh(first);
    first.complete(1);
    syncWait(std::move(kept), 5s);

    Task<void> stopped = owner.refresh(second);
    // dispose() marks the flag while the owner stays alive, so the second refresh stops and rows
    // stays {1}.
    owner.dispose();
    second.complete(2);
    syncWait(std::move(stopped), 5s);

    EXPECT_EQ(owner.rows(), std::vector<int>{1});
    EXPECT_EQ(events->back(), "stopped: owner disposed");
}

TEST(Lifetime, FlagOutlivesItsOwnerAndIsReadOnlyForHolders) {
    std::shared_ptr<const DisposeFlag> flag;
    {
        Lifetime lifetime;
        flag = lifetime.flag();
        EXPECT_FALSE(flag->disposed());
    }
    EXPECT_TRUE(flag->disposed()) << "destroying the owner's Lifetime disposes";
    // This is checked at compile time.
    static_assert(!std::is_copy_constructible_v<Lifetime> &&
                  !std::is_move_constructible_v<Lifetime>);
}

} // namespace
} // namespace zorvek
