#pragma once

#include <coroutine>

namespace zorvek::detail {

// Resumes `handle` from the event loop of the application thread instead of from the caller's
// stack. Every awaitable that is woken by someone else's code (a signal, complete(), a worker)
// resumes through here, so the code that wakes a coroutine is never re-entered by it.
// Thread-safe. Without an application object the coroutine can never resume; that is logged.
void resumeLater(std::coroutine_handle<> handle) noexcept;

} // namespace zorvek::detail
