#pragma once

#include "core/async/resume_later.h"
#include "core/async/task.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>
#include <vector>

namespace zorvek {

namespace detail {

template <typename T>
struct CompleterState {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    std::optional<Value> value;
    std::exception_ptr error;
    bool completed = false;
    std::vector<std::coroutine_handle<>> waiters;

    bool settle() {
        if (completed)
            return false;
        completed = true;
        for (std::coroutine_handle<> waiter : std::exchange(waiters, {}))
            resumeLater(waiter);
        return true;
    }
};

} // namespace detail

// A result completed by hand, awaited by any number of coroutines (in-flight maps, signals turned
// into awaitables).
//
// Rules:
// - The first complete()/completeError() wins; later ones change nothing and return false.
// - Waiters are resumed from the event loop, one queued call each, never inside complete(): the
//   caller of complete() finishes what it is doing before any code it wakes runs. A coroutine
//   that waits on an already completed Completer does not suspend at all.
// - Each waiter gets its own copy of the value (or the same exception).
// - Copies share one state (reference-counted), so a Completer can sit in maps and lambdas. When
//   the last copy goes away uncompleted, waiters resume with a std::runtime_error instead of
//   waiting forever. Waiters keep the state alive by themselves.
// - UI thread only, like Task.
template <typename T = void>
class Completer {
    using State = detail::CompleterState<T>;

public:
    using Value = typename State::Value;

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<State> state) noexcept
            : m_state(std::move(state)) {}

        bool await_ready() const noexcept { return m_state->completed; }
        void await_suspend(std::coroutine_handle<> awaiting) const {
            m_state->waiters.push_back(awaiting);
        }
        T await_resume() const {
            if (m_state->error)
                std::rethrow_exception(m_state->error);
            if constexpr (!std::is_void_v<T>)
                return *m_state->value;
        }

    private:
        std::shared_ptr<State> m_state;
    };

    Completer()
        : m_owner(std::make_shared<Owner>()) {}
    // Copies share the state; there is deliberately no move, which would leave an empty husk.
    Completer(const Completer&) = default;
    Completer& operator=(const Completer&) = default;
    ~Completer() = default;

    bool complete(Value value) requires(!std::is_void_v<T>) {
        if (state().completed)
            return false;
        state().value.emplace(std::move(value));
        return state().settle();
    }

    bool complete() requires std::is_void_v<T> {
        if (state().completed)
            return false;
        state().value.emplace();
        return state().settle();
    }

    bool completeError(std::exception_ptr error) {
        if (!error)
            throw std::invalid_argument("Completer::completeError needs an exception");
        if (state().completed)
            return false;
        state().error = std::move(error);
        return state().settle();
    }

    bool isCompleted() const noexcept { return m_owner->state->completed; }

    // `co_await completer.wait()`: any number of coroutines, each gets the result.
    Awaiter wait() const { return Awaiter{m_owner->state}; }

    // The same as a Task, for code that stores or passes tasks around.
    Task<T> future() const { return awaitState(m_owner->state); }

private:
    // Held only by Completer copies, not by waiters: its end means nobody can complete any more.
    struct Owner {
        std::shared_ptr<State> state = std::make_shared<State>();

        Owner() = default;
        Owner(const Owner&) = delete;
        Owner& operator=(const Owner&) = delete;
        ~Owner() {
            if (state->completed)
                return;
            state->error = std::make_exception_ptr(
                std::runtime_error("A Completer was destroyed before it was completed"));
            state->settle();
        }
    };

    State& state() const noexcept { return *m_owner->state; }

    static Task<T> awaitState(std::shared_ptr<State> state) {
        co_return co_await Awaiter{std::move(state)};
    }

    std::shared_ptr<Owner> m_owner;
};

} // namespace zorvek
