#pragma once

#include "core/async/task.h"

#include <QString>

#include <memory>

namespace zorvek {

// Mutual exclusion per key for coroutines: at most one holder of each key at a time, any number
// of different keys held at once. A caller that finds its key held waits without blocking the
// event loop; waiters of one key are served strictly in the order they asked, the lock passing
// from one holder straight to the next.
//
// The lock is held by a Guard and released when the Guard goes (or unlock()), so every path out
// of the holder's scope, a failure included, lets the next waiter in. Guards and waiters keep
// the bookkeeping alive by themselves: the mutex may go before them. UI thread only.
class KeyedAsyncMutex {
    struct State;

public:
    class Guard {
    public:
        Guard() noexcept = default;
        Guard(Guard&& other) noexcept;
        Guard& operator=(Guard&& other) noexcept;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard();

        bool ownsLock() const noexcept { return static_cast<bool>(m_state); }
        // Releases early; does nothing when the lock is no longer held.
        void unlock() noexcept;

    private:
        friend class KeyedAsyncMutex;
        Guard(std::shared_ptr<State> state, QString key) noexcept;

        std::shared_ptr<State> m_state;
        QString m_key;
    };

    KeyedAsyncMutex();
    ~KeyedAsyncMutex();
    KeyedAsyncMutex(const KeyedAsyncMutex&) = delete;
    KeyedAsyncMutex& operator=(const KeyedAsyncMutex&) = delete;

    // Completes once the caller holds `key`: at once when nobody holds it, else when every
    // earlier holder and waiter of the key has released it.
    Task<Guard> lock(QString key);

    bool isLocked(const QString& key) const;
    // How many callers wait for `key` (not counting its holder).
    int waiting(const QString& key) const;

private:
    std::shared_ptr<State> m_state;
};

} // namespace zorvek
