/*
 * Exercises Completer, a copyable one-shot result whose copies share one state. Coroutines wait on
 * it through wait() or future(). complete() and completeError() settle it once. Waiters resume
 * from the event loop only after the completing call has returned, and every waiter receives the
 * value or the error. Awaiting an already completed Completer passes straight through. Dropping
 * the last copy before completion fails the waiters with an exception. syncWait runs the event
 * loop until each waiting task ends.
 */
#include "core/async/completer.h"
#include "core/async/sync_wait.h"
#include "core/async/task.h"
#include "uncaught_error_collector.h"

#include <QHash>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace zorvek {
namespace {

using namespace std::chrono_literals;

// The Completer is taken by value, so the coroutine frame holds its own copy of the shared state
// while it waits.
Task<void> waitAndRecord(Completer<std::vector<int>> completer, std::vector<std::string>& events,
                         std::string name) {
    std::vector<int> value = co_await completer.wait();
    // Each waiter appends to its own copy of {7}, so all three report size 2 and front 7.
    value.push_back(static_cast<int>(events.size())); // each waiter owns its copy
    events.push_back(name + " got " + std::to_string(value.front()) + " of " +
                     std::to_string(value.size()));
}

// Takes the waiting side only: a coroutine holding a Completer copy could still complete it.
Task<std::string> errorOf(Task<int> waiting) {
    // Turning the exception into the returned string lets the tests compare messages for both the
    // error path and the no-error path.
    try {
        co_await std::move(waiting);
    } catch (const std::exception& e) {
        co_return e.what();
    }
    co_return "no error";
}

TEST(Completer, WakesEveryWaiterFromTheEventLoopAfterCompleteReturns) {
    Completer<std::vector<int>> completer;
    std::vector<std::string> events;
    std::vector<Task<void>> waiters;
    for (const char* name : {"a", "b", "c"})
        waiters.push_back(waitAndRecord(completer, events, name));

    // This returns true because it is the first completion. No waiter has run yet, so "complete
    // returned" is logged before any waiter.
    EXPECT_TRUE(completer.complete({7}));
    events.push_back("complete returned");
    EXPECT_TRUE(completer.isCompleted());
    for (Task<void>& waiter : waiters)
        syncWait(std::move(waiter), 5s);

    // The waiters resume in the order they started waiting: a, b, c.
    EXPECT_EQ(events, (std::vector<std::string>{"complete returned", "a got 7 of 2", "b got 7 of 2",
                                                "c got 7 of 2"}));
}

TEST(Completer, FirstCompletionWinsAndLaterOnesAreIgnored) {
    Completer<int> value;
    Task<int> waiter = value.future();
    EXPECT_TRUE(value.complete(1));
    // Once a value is set, later complete and completeError calls return false and leave the 1 in
    // place.
    EXPECT_FALSE(value.complete(2));
    EXPECT_FALSE(value.completeError(std::make_exception_ptr(std::runtime_error("late"))));
    EXPECT_EQ(syncWait(std::move(waiter), 5s), 1);

    Completer<int> failed;
    Task<std::string> failedWaiter = errorOf(failed.future());
    EXPECT_TRUE(
        failed.completeError(std::make_exception_ptr(std::runtime_error("upload refused"))));
    EXPECT_FALSE(failed.complete(3));
    EXPECT_EQ(syncWait(std::move(failedWaiter), 5s), "upload refused");

    // A null exception_ptr is rejected with invalid_argument rather than completing the state.
    EXPECT_THROW(Completer<int>{}.completeError(nullptr), std::invalid_argument);
}

TEST(Completer, ErrorReachesEveryWaiter) {
    Completer<int> completer;
    Task<std::string> first = errorOf(completer.future());
    Task<std::string> second = errorOf(completer.future());
    completer.completeError(std::make_exception_ptr(std::runtime_error("quota reached")));
    EXPECT_EQ(syncWait(std::move(first), 5s), "quota reached");
    EXPECT_EQ(syncWait(std::move(second), 5s), "quota reached");
}

TEST(Completer, CompletedCompleterDoesNotSuspend) {
    Completer<> done;
    done.complete();
    auto awaitDone = [&done]() -> Task<int> {
        // Both forms of await skip suspension on a completed Completer, so the task is ready as
        // soon as it is created.
        co_await done.wait();
        co_await done.future();
        co_return 1;
    };
    Task<int> task = awaitDone();
    EXPECT_TRUE(task.isReady());
    EXPECT_EQ(syncWait(std::move(task)), 1);
}

TEST(Completer, CopiesShareOneStateAndTheLastDroppedCopyReleasesWaiters) {
    // An in-flight map: later callers wait on the first caller's completer.
    QHash<QString, Completer<int>> inFlight;
    inFlight.insert(QStringLiteral("photo.jpg"), Completer<int>{});
    // value() returns a temporary copy that dies at the end of the statement; the map's copy keeps
    // the state completable until take() moves it into kept.
    Task<int> waiter = inFlight.value(QStringLiteral("photo.jpg")).future();
    Completer<int> kept = inFlight.take(QStringLiteral("photo.jpg"));
    kept.complete(5);
    EXPECT_EQ(syncWait(std::move(waiter), 5s), 5);

    // Nobody left who could complete it: waiters are told instead of hanging.
    Task<std::string> orphan;
    {
        // abandoned is the only Completer copy, and the waiting task does not count as one;
        // leaving the scope destroys it while orphan is still suspended.
        Completer<int> abandoned;
        orphan = errorOf(abandoned.future());
    }
    EXPECT_EQ(syncWait(std::move(orphan), 5s), "A Completer was destroyed before it was completed");
}

} // namespace
} // namespace zorvek
