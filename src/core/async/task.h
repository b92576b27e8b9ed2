#pragma once

#include "core/async/uncaught_error.h"

#include <coroutine>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

class QNetworkReply;

namespace zorvek {

class ReplyAwaiter;

template <typename T>
class Task;

namespace detail {

template <typename Awaitable>
concept NotAReply = !std::is_convertible_v<Awaitable, QNetworkReply*>;

// State every task frame carries besides its value. Lifetime rules:
// - A frame is destroyed only once it has finished (suspended at final_suspend), never while it
//   is suspended at a co_await; so a coroutine handle held by an awaitable never dangles.
// - At final_suspend a finished frame resumes its awaiter (symmetric transfer); if it has none
//   and its Task was dropped (detached), it destroys itself and reports an exception nobody can
//   read; otherwise it waits for its Task to read the result and destroy it.
class TaskPromiseBase {
public:
    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }

        template <typename Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> self) noexcept {
            TaskPromiseBase& promise = self.promise();
            if (promise.m_continuation)
                return promise.m_continuation;
            if (promise.m_detached) {
                std::exception_ptr error = promise.m_error;
                self.destroy();
                reportUncaughtError(error);
            }
            return std::noop_coroutine();
        }

        void await_resume() const noexcept {}
    };

    // Eager: the body runs on the caller's stack up to its first real suspension.
    std::suspend_never initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void unhandled_exception() noexcept { m_error = std::current_exception(); }

    // Every operand of co_await passes through unchanged, except a QNetworkReply*, which becomes
    // a ReplyAwaiter (include core/async/reply_awaiter.h where a reply is awaited).
    template <NotAReply Awaitable>
    Awaitable&& await_transform(Awaitable&& awaitable) const noexcept {
        return std::forward<Awaitable>(awaitable);
    }
    ReplyAwaiter await_transform(QNetworkReply* reply) const;

    void setContinuation(std::coroutine_handle<> awaiting) {
        if (m_continuation)
            throw std::logic_error(
                "A Task is awaited by one coroutine at a time; share a result through a Completer");
        m_continuation = awaiting;
    }
    void detach() noexcept { m_detached = true; }
    bool isDetached() const noexcept { return m_detached; }

    void rethrowIfFailed() {
        if (m_error) {
            m_errorObserved = true;
            std::rethrow_exception(m_error);
        }
    }
    std::exception_ptr unobservedError() const noexcept {
        return m_errorObserved ? nullptr : m_error;
    }

private:
    std::coroutine_handle<> m_continuation;
    std::exception_ptr m_error;
    bool m_detached = false;
    bool m_errorObserved = false;
};

template <typename T>
class TaskPromise final : public TaskPromiseBase {
public:
    Task<T> get_return_object() noexcept;

    template <typename U = T>
    void return_value(U&& value) {
        m_value.emplace(std::forward<U>(value));
    }

    T takeValue() {
        rethrowIfFailed();
        return std::move(*m_value);
    }
    T copyValue() {
        rethrowIfFailed();
        return *m_value;
    }

private:
    std::optional<T> m_value;
};

template <>
class TaskPromise<void> final : public TaskPromiseBase {
public:
    Task<void> get_return_object() noexcept;
    void return_void() const noexcept {}
    void takeValue() { rethrowIfFailed(); }
    void copyValue() { rethrowIfFailed(); }
};

} // namespace detail

// The result of a coroutine that runs on the Qt event loop of the UI thread.
//
// - Eager: calling the coroutine runs it up to its first real suspension before the call
//   returns, so "start X without waiting" (call it and drop the Task) does X's synchronous part
//   first.
// - `co_await task` gives the value or rethrows the exception; a finished task gives it without
//   suspending. An lvalue task may be awaited again (a copy of the value); `co_await
//   std::move(task)` moves the value out. Only one coroutine may wait on a running task at a time;
//   several waiters share a result through a Completer.
// - Dropping (or detach()ing) a running task lets it run on: the frame frees itself when done and
//   an exception it ends with goes to the uncaught-error handler. Dropping a finished task frees
//   the frame; an exception that no co_await has read goes to the handler as well. So a failure
//   nobody awaits always reaches the handler, never the void.
// - Not thread-safe: tasks are created, awaited and dropped on the UI thread only. Work on other
//   threads is reached through WorkerPool / runOn, which resume here.
// - g++ 12 destroys a lambda (or other aggregate temporary) made inside a co_await expression
//   twice, so a capture that owns memory is freed twice. Make the task first, then await it:
//   `auto task = pool.run(std::move(job)); co_await std::move(task);`.
template <typename T = void>
class Task {
    static_assert(!std::is_reference_v<T>, "Task<T> carries values; return a copy or a pointer");

public:
    using promise_type = detail::TaskPromise<T>;

    // An empty task (also what a moved-from task is); awaiting it throws std::logic_error.
    Task() noexcept = default;
    Task(Task&& other) noexcept
        : m_handle(std::exchange(other.m_handle, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            release();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { release(); }

    bool isValid() const noexcept { return static_cast<bool>(m_handle); }
    bool isReady() const noexcept { return m_handle && m_handle.done(); }

    // Explicit fire-and-forget; the same as dropping the task.
    void detach() noexcept { release(); }

    auto operator co_await() & { return Awaiter<false>{checkedHandle()}; }
    auto operator co_await() && { return Awaiter<true>{checkedHandle()}; }

private:
    using Handle = std::coroutine_handle<promise_type>;
    friend promise_type;

    explicit Task(Handle handle) noexcept
        : m_handle(handle) {}

    template <bool Move>
    struct Awaiter {
        Handle handle;

        bool await_ready() const noexcept { return handle.done(); }
        void await_suspend(std::coroutine_handle<> awaiting) const {
            handle.promise().setContinuation(awaiting);
        }
        T await_resume() const {
            // A task dropped while this coroutine waited on it was detached and finished into
            // our hands (it resumed us instead of freeing itself): free it once it is read.
            struct FreeIfDetached {
                Handle handle;
                ~FreeIfDetached() {
                    if (handle.promise().isDetached())
                        handle.destroy();
                }
            } freeIfDetached{handle};
            if constexpr (Move)
                return handle.promise().takeValue();
            else
                return handle.promise().copyValue();
        }
    };

    Handle checkedHandle() const {
        if (!m_handle)
            throw std::logic_error("Awaiting an empty (moved-from or default) Task");
        return m_handle;
    }

    void release() noexcept {
        Handle handle = std::exchange(m_handle, {});
        if (!handle)
            return;
        if (!handle.done()) {
            handle.promise().detach();
            return;
        }
        std::exception_ptr error = handle.promise().unobservedError();
        handle.destroy();
        reportUncaughtError(error);
    }

    Handle m_handle;
};

namespace detail {

template <typename T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
    return Task<T>{std::coroutine_handle<TaskPromise>::from_promise(*this)};
}

inline Task<void> TaskPromise<void>::get_return_object() noexcept {
    return Task<void>{std::coroutine_handle<TaskPromise>::from_promise(*this)};
}

} // namespace detail

} // namespace zorvek
