#pragma once

#include <exception>
#include <functional>

namespace zorvek {

// Receives the failure of a coroutine that nobody awaits: a detached Task that ends with an
// exception, or a finished Task dropped before anyone read its exception. There is one handler
// per process; it runs on the thread that drops the task (the UI thread) and must not throw.
using UncaughtErrorHandler = std::function<void(std::exception_ptr)>;

// Installs `handler` and returns the one it replaces. An empty function restores the default,
// logUncaughtError. Thread-safe.
UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler);

// Hands `error` to the installed handler. Never throws and never terminates: a handler that
// throws is itself reported through logUncaughtError.
void reportUncaughtError(std::exception_ptr error) noexcept;

// The default handler: logs the exception's what() at critical level on "zorvek.async" and lets
// the program run on.
void logUncaughtError(std::exception_ptr error) noexcept;

} // namespace zorvek
