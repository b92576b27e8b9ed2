#pragma once

#include "core/async/task.h"

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

namespace zorvek {

// Thrown by syncWait when the task did not finish in time.
class SyncWaitTimeout : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {

template <typename T>
struct SyncWaitState {
    QEventLoop* loop = nullptr;
    bool finished = false;
    bool abandoned = false;
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
    std::exception_ptr error;
};

// Owns the task, so that after a timeout the task runs on safely; its late result is dropped
// and its late failure goes to the uncaught-error handler, like any failure nobody awaits.
template <typename T>
Task<void> syncWaitDriver(Task<T> task, std::shared_ptr<SyncWaitState<T>> state) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            state->value.emplace();
        } else {
            state->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->finished = true;
    if (state->abandoned)
        reportUncaughtError(state->error);
    else if (state->loop)
        state->loop->quit();
}

} // namespace detail

// Runs a local event loop until `task` finishes, then returns its value or rethrows its exception.
// For main(), the command line and tests; never inside UI code, where re-entering the event loop
// breaks the assumptions of every other coroutine. Throws SyncWaitTimeout when `timeout` expires
// first, and std::runtime_error when the event loop is told to quit underneath it.
template <typename T>
T syncWait(Task<T> task, std::optional<std::chrono::milliseconds> timeout = std::nullopt) {
    if (!task.isValid())
        throw std::invalid_argument("syncWait got an empty Task");
    auto state = std::make_shared<detail::SyncWaitState<T>>();
    Task<void> driver = detail::syncWaitDriver(std::move(task), state);
    if (!state->finished) {
        QEventLoop loop;
        QTimer timer;
        bool timedOut = false;
        if (timeout) {
            timer.setSingleShot(true);
            timer.setTimerType(Qt::PreciseTimer);
            QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
                timedOut = true;
                loop.quit();
            });
            timer.start(*timeout);
        }
        state->loop = &loop;
        loop.exec();
        state->loop = nullptr;
        if (!state->finished) {
            state->abandoned = true;
            if (timedOut)
                throw SyncWaitTimeout("syncWait: the task did not finish within " +
                                      std::to_string(timeout->count()) + " ms");
            throw std::runtime_error(
                "syncWait: the event loop was stopped before the task finished");
        }
    }
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}

} // namespace zorvek
