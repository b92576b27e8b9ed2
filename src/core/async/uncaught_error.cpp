/*
 * Keeps one process-wide handler for coroutine failures that nobody awaits, guarded by a mutex,
 * and routes reported exceptions to it. The mutex and the handler are function-local statics, so
 * they are built on first use whatever the order of static initialization. The default handler
 * logs the exception, and describe() gets its text by rethrowing the stored exception.
 */
#include "core/async/uncaught_error.h"

#include "core/async/async_log.h"

#include <mutex>
#include <utility>

namespace zorvek {

namespace {

std::mutex& handlerMutex() {
    static std::mutex mutex;
    return mutex;
}

// Starts as logUncaughtError, so a report made before any setUncaughtErrorHandler call is still
// logged.
UncaughtErrorHandler& installedHandler() {
    static UncaughtErrorHandler handler = logUncaughtError;
    return handler;
}

const char* describe(const std::exception_ptr& error) noexcept {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an exception that is not a std::exception";
    }
}

} // namespace

UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler) {
    if (!handler)
        handler = logUncaughtError;
    std::lock_guard lock(handlerMutex());
    // The new handler is stored and the old one returned under the same lock, so two concurrent
    // installs each get back a different predecessor.
    return std::exchange(installedHandler(), std::move(handler));
}

void reportUncaughtError(std::exception_ptr error) noexcept {
    if (!error)
        return;
    try {
        // Called outside the lock so that a handler may install another handler.
        UncaughtErrorHandler handler;
        {
            std::lock_guard lock(handlerMutex());
            // The handler is copied while locked, so it stays alive while it runs even if another
            // thread replaces the installed one in the meantime.
            handler = installedHandler();
        }
        handler(error);
    } catch (...) {
        // When the handler throws, both its own exception and the original error are logged, so
        // neither is lost.
        logUncaughtError(std::current_exception());
        logUncaughtError(error);
    }
}

void logUncaughtError(std::exception_ptr error) noexcept {
    if (!error)
        return;
    try {
        qCCritical(lcAsync, "Uncaught error in a coroutine nobody awaits: %s", describe(error));
    } catch (...) {
        // Logging itself failed (out of memory); there is nowhere left to report to.
    }
}

} // namespace zorvek
