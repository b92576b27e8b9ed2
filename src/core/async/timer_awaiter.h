#pragma once

#include <chrono>
#include <coroutine>

namespace zorvek {

// Suspends the coroutine for a single-shot timer on the UI thread's event loop. Always suspends,
// even for zero: events already pending (input, paints, other coroutines) run before it resumes.
class TimerAwaiter {
public:
    explicit TimerAwaiter(std::chrono::milliseconds interval) noexcept;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting) const;
    void await_resume() const noexcept {}

private:
    std::chrono::milliseconds m_interval;
};

// Resumes after `interval` (a negative interval counts as zero).
TimerAwaiter delay(std::chrono::milliseconds interval) noexcept;
TimerAwaiter delay(int milliseconds) noexcept;

// Resumes once the events pending now have run: the step between chunks of a long loop.
TimerAwaiter yieldToEventLoop() noexcept;

} // namespace zorvek
