/*
 * Tests KeyedAsyncMutex, where lock(key) returns a Task that yields a Guard. Callers of the same
 * key get in one at a time, in the order they asked, while a different key does not wait. A Guard
 * gives up the key when unlocked, moved from or destroyed, including during exception unwinding.
 * Unlocking more than once does nothing more, and the key still passes to the next waiter after
 * the mutex object itself is gone. isLocked and waiting report the per-key state.
 */
#include "core/async/keyed_async_mutex.h"
#include "core/async/sync_wait.h"
#include "core/async/timer_awaiter.h"
#include "support/qt_printers.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

// Holds `key` for a moment, noting when it got in and left; fails inside when `fail` is set.
Task<void> holder(KeyedAsyncMutex& mutex, QString key, QString name, QStringList& trace,
                  bool fail = false) {
    // Tasks start eagerly, so the lock request is queued as soon as holder is called, which fixes
    // the order of same-key waiters.
    Task<KeyedAsyncMutex::Guard> locking = mutex.lock(key);
    KeyedAsyncMutex::Guard guard = co_await std::move(locking);
    trace << u"in "_s + name;
    auto pause = delay(5ms);
    co_await pause;
    trace << u"out "_s + name;
    if (fail)
        throw std::runtime_error("holder failed");
}

TEST(KeyedAsyncMutexTest, WaitersOfAKeyGoInTheOrderTheyAskedAndOtherKeysDoNotWait) {
    KeyedAsyncMutex mutex;
    QStringList trace;
    std::vector<Task<void>> holders;
    holders.push_back(holder(mutex, u"k"_s, u"1"_s, trace, true));
    holders.push_back(holder(mutex, u"k"_s, u"2"_s, trace));
    holders.push_back(holder(mutex, u"other"_s, u"x"_s, trace));
    holders.push_back(holder(mutex, u"k"_s, u"3"_s, trace));
    // After the four eager starts, 1 holds k, x holds other, and 2 and 3 are queued on k, giving
    // waiting == 2.
    EXPECT_TRUE(mutex.isLocked(u"k"_s));
    EXPECT_EQ(mutex.waiting(u"k"_s), 2);
    EXPECT_EQ(trace, (QStringList{u"in 1"_s, u"in x"_s}));

    // Holder 1's exception reaches the caller through syncWait.
    EXPECT_THROW(syncWait(std::move(holders[0]), 5s), std::runtime_error);
    for (std::size_t i = 1; i < holders.size(); ++i)
        syncWait(std::move(holders[i]), 5s);

    QStringList sameKey;
    // x's lines are dropped because their interleaving with k's steps depends on timer timing.
    for (const QString& step : trace) {
        if (!step.endsWith(u'x'))
            sameKey << step;
    }
    EXPECT_EQ(sameKey,
              (QStringList{u"in 1"_s, u"out 1"_s, u"in 2"_s, u"out 2"_s, u"in 3"_s, u"out 3"_s}));
    EXPECT_FALSE(mutex.isLocked(u"k"_s));
    EXPECT_FALSE(mutex.isLocked(u"other"_s));
}

TEST(KeyedAsyncMutexTest, AGuardReleasesOnceAndMayOutliveTheMutex) {
    auto mutex = std::make_unique<KeyedAsyncMutex>();
    // k is free, so the first lock completes at once.
    KeyedAsyncMutex::Guard first = syncWait(mutex->lock(u"k"_s), 1s);
    Task<KeyedAsyncMutex::Guard> next = mutex->lock(u"k"_s);
    EXPECT_FALSE(next.isReady());

    KeyedAsyncMutex::Guard moved = std::move(first);
    EXPECT_FALSE(first.ownsLock()); // NOLINT(bugprone-use-after-move): a moved guard is empty
    first.unlock();                 // does nothing: the lock went with the move
    EXPECT_TRUE(mutex->isLocked(u"k"_s));

    // The mutex is destroyed while moved still holds k and next is queued. The first unlock then
    // hands k to next, and the second unlock has no further effect.
    mutex.reset();
    moved.unlock();
    moved.unlock();
    KeyedAsyncMutex::Guard second = syncWait(std::move(next), 1s);
    EXPECT_TRUE(second.ownsLock());
}

} // namespace
} // namespace zorvek
