/*
 * Tests syncWait and the timer awaiters. syncWait returns the task's value, rethrows its
 * exception, rejects an empty task and throws SyncWaitTimeout when time runs out. After a timeout
 * the abandoned task keeps running: a late failure goes to the uncaught-error handler, while a
 * late value is dropped. delay() resumes after its interval and treats a negative one as zero.
 * yieldToEventLoop always suspends, so events already queued run first.
 */
#include "core/async/completer.h"
#include "core/async/sync_wait.h"
#include "core/async/task.h"
#include "core/async/timer_awaiter.h"
#include "uncaught_error_collector.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace zorvek {
namespace {

using test::UncaughtErrorCollector;
using namespace std::chrono_literals;

// The coroutine holds its own Completer copy, so the test can still complete it after syncWait has
// given up on the task.
Task<int> waitFor(Completer<int> completer) {
    co_return co_await completer.wait();
}

TEST(SyncWait, TimeoutThrowsAndTheAbandonedTaskRunsOnSafely) {
    UncaughtErrorCollector uncaught;
    Completer<int> never;
    EXPECT_THROW(syncWait(waitFor(never), 30ms), SyncWaitTimeout);

    // The task outlives the wait; its late failure is nobody's to read, so it is reported.
    never.completeError(std::make_exception_ptr(std::runtime_error("late failure")));
    // Processing events resumes the abandoned task, and its unread failure is then reported once.
    QCoreApplication::processEvents();
    EXPECT_EQ(uncaught.messages, std::vector<std::string>{"late failure"});

    Completer<int> late;
    EXPECT_THROW(syncWait(waitFor(late), 10ms), SyncWaitTimeout);
    late.complete(1); // a late value is simply dropped
    QCoreApplication::processEvents();
    // The late value adds no report, so the count stays at the single earlier failure.
    EXPECT_EQ(uncaught.messages.size(), 1u);
}

TEST(SyncWait, ReturnsOrRethrowsAndRejectsAnEmptyTask) {
    Completer<int> value;
    // The timer fires 5 ms into syncWait's event loop; mutable is needed because complete()
    // changes the captured copy.
    QTimer::singleShot(5, [value]() mutable { value.complete(4); });
    EXPECT_EQ(syncWait(waitFor(value)), 4);

    Completer<int> failure;
    failure.completeError(std::make_exception_ptr(std::runtime_error("no network")));
    EXPECT_THROW(syncWait(waitFor(failure)), std::runtime_error);

    EXPECT_THROW(syncWait(Task<int>{}), std::invalid_argument);
}

TEST(TimerAwaiter, DelaysResumeInOrderOfTheirIntervals) {
    std::vector<int> order;
    auto sleeper = [&order](std::chrono::milliseconds interval) -> Task<void> {
        co_await delay(interval);
        order.push_back(static_cast<int>(interval.count()));
    };
    Task<void> slow = sleeper(60ms);
    Task<void> fast = sleeper(5ms);
    Task<void> zero = sleeper(-3ms); // negative waits like zero
    syncWait(std::move(slow), 5s);
    syncWait(std::move(fast), 5s);
    syncWait(std::move(zero), 5s);
    // The tasks were awaited slowest first, yet they finished in interval order, with -3 acting as
    // zero.
    EXPECT_EQ(order, (std::vector<int>{-3, 5, 60}));
}

TEST(TimerAwaiter, YieldAlwaysSuspendsAndLetsPendingEventsRunFirst) {
    bool pendingEventRan = false;
    // This event is queued before chunk starts, and the yield places chunk's resumption after it.
    QTimer::singleShot(0, [&pendingEventRan] { pendingEventRan = true; });
    auto chunk = [&pendingEventRan]() -> Task<bool> {
        co_await yieldToEventLoop();
        co_return pendingEventRan;
    };
    Task<bool> task = chunk();
    EXPECT_FALSE(task.isReady());
    EXPECT_TRUE(syncWait(std::move(task), 5s));
}

} // namespace
} // namespace zorvek
