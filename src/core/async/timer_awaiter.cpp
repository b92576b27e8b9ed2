/*
 * Builds the awaiter behind delay() and yieldToEventLoop(): the constructor clamps the interval,
 * and await_suspend starts a Qt single-shot timer whose callback resumes the suspended coroutine
 * from the event loop of the thread that suspended it.
 */
#include "core/async/timer_awaiter.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace zorvek {

// QTimer takes an int count of milliseconds, so the interval is clamped into that range: -5 ms
// becomes 0, and anything past INT_MAX ms becomes INT_MAX.
TimerAwaiter::TimerAwaiter(std::chrono::milliseconds interval) noexcept
    : m_interval(
          std::clamp(interval, std::chrono::milliseconds{0}, std::chrono::milliseconds{INT_MAX})) {}

void TimerAwaiter::await_suspend(std::coroutine_handle<> awaiting) const {
    // Without an application object no timer ever fires; fail instead of hanging.
    if (!QCoreApplication::instance())
        throw std::logic_error("delay() needs a running QCoreApplication");
    // PreciseTimer asks Qt not to coarsen the wait; the handle is captured by value, so the lambda
    // keeps it.
    QTimer::singleShot(m_interval, Qt::PreciseTimer, [awaiting] { awaiting.resume(); });
}

TimerAwaiter delay(std::chrono::milliseconds interval) noexcept {
    return TimerAwaiter{interval};
}

TimerAwaiter delay(int milliseconds) noexcept {
    return TimerAwaiter{std::chrono::milliseconds{milliseconds}};
}

TimerAwaiter yieldToEventLoop() noexcept {
    return TimerAwaiter{std::chrono::milliseconds{0}};
}

} // namespace zorvek
