#pragma once

#include <atomic>
#include <memory>

namespace zorvek {

// Tells a suspended coroutine whether the object that started it has been disposed.
//
// The owner keeps a Lifetime; each coroutine copies its flag() before its first co_await and
// checks it after every co_await, before touching the owner again:
//
//     Task<void> Owner::refresh() {
//         auto life = m_lifetime.flag();
//         auto rows = co_await m_pool.run(...);
//         if (life->disposed()) co_return;   // `this` may be gone; touch nothing of it
//         ...
//     }
//
// The flag outlives the owner (it is shared), a coroutine can only read it, and the owner cannot
// forget to set it: destroying the Lifetime disposes. The flag is atomic, so a worker job may also
// poll it to stop early.
class DisposeFlag {
public:
    bool disposed() const noexcept { return m_disposed.load(std::memory_order_acquire); }

private:
    friend class Lifetime;
    void dispose() noexcept { m_disposed.store(true, std::memory_order_release); }

    std::atomic<bool> m_disposed{false};
};

class Lifetime {
public:
    Lifetime()
        : m_flag(std::make_shared<DisposeFlag>()) {}
    ~Lifetime() { dispose(); }
    // Neither copyable nor movable: the flag belongs to exactly one owner.
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    // Marks the owner disposed for every coroutine holding the flag. Idempotent.
    void dispose() noexcept { m_flag->dispose(); }
    bool disposed() const noexcept { return m_flag->disposed(); }

    std::shared_ptr<const DisposeFlag> flag() const noexcept { return m_flag; }

private:
    std::shared_ptr<DisposeFlag> m_flag;
};

} // namespace zorvek
