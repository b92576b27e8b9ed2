#pragma once

#include "core/async/resume_later.h"
#include "core/async/task.h"

#include <QObject>

#include <concepts>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

namespace zorvek {

namespace detail {

template <typename R>
struct JobOutcome {
    std::optional<std::conditional_t<std::is_void_v<R>, std::monostate, R>> value;
    std::exception_ptr error;
};

// Carries a job to its thread and its outcome back. Exactly one of two things happens: run()
// stores the result or the exception, or the ticket is destroyed without running (its context
// object was deleted, or its pending events were removed) and stores an error. Either way the
// awaiting coroutine is then resumed from the UI thread's event loop. After that hand-over the
// ticket never touches the outcome again: the coroutine may have resumed and freed it.
template <typename R, typename F>
class JobTicket {
public:
    JobTicket(F job, JobOutcome<R>* outcome, std::coroutine_handle<> awaiting)
        : m_job(std::move(job))
        , m_outcome(outcome)
        , m_awaiting(awaiting) {}
    JobTicket(const JobTicket&) = delete;
    JobTicket& operator=(const JobTicket&) = delete;

    ~JobTicket() {
        if (m_handedOver)
            return;
        m_outcome->error = std::make_exception_ptr(std::runtime_error(
            "The job was dropped before it ran: its worker or context object went away"));
        resumeLater(m_awaiting);
    }

    void run() noexcept {
        try {
            if constexpr (std::is_void_v<R>) {
                (*m_job)();
                m_outcome->value.emplace();
            } else {
                m_outcome->value.emplace((*m_job)());
            }
        } catch (...) {
            m_outcome->error = std::current_exception();
        }
        // The job's captured inputs die here, on the thread that used them.
        m_job.reset();
        m_handedOver = true;
        resumeLater(m_awaiting);
    }

private:
    std::optional<F> m_job;
    JobOutcome<R>* m_outcome;
    std::coroutine_handle<> m_awaiting;
    bool m_handedOver = false;
};

template <typename R, typename F>
class RunOnAwaiter {
public:
    RunOnAwaiter(QObject* context, F job)
        : m_context(context)
        , m_job(std::move(job)) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> awaiting) {
        // The outcome lives in this awaiter, inside the suspended frame, which stays put until the
        // ticket resumes it.
        auto ticket = std::make_shared<JobTicket<R, F>>(std::move(m_job), &m_outcome, awaiting);
        QMetaObject::invokeMethod(
            m_context, [ticket] { ticket->run(); }, Qt::QueuedConnection);
    }

    R await_resume() {
        if (m_outcome.error)
            std::rethrow_exception(m_outcome.error);
        if constexpr (!std::is_void_v<R>)
            return std::move(*m_outcome.value);
    }

private:
    QObject* m_context;
    F m_job;
    JobOutcome<R> m_outcome;
};

} // namespace detail

// A job for another thread: called once, with no arguments, its result returned by value.
template <typename F>
concept WorkerJob = std::invocable<F&>;

// Runs `job` on the thread of `context` (through its event loop) and resumes the awaiting
// coroutine on the UI thread with the job's result or exception.
//
// Nothing is shared: the job owns its inputs (capture by value) and returns its result by value;
// the result is moved to the UI thread. If the job never runs because `context` is deleted or its
// pending events are removed first, the awaiter gets a std::runtime_error; it is never left
// hanging and nothing freed is touched. Call from the UI thread.
template <WorkerJob F>
Task<std::invoke_result_t<F&>> runOn(QObject* context, F job) {
    using R = std::invoke_result_t<F&>;
    if (!context)
        throw std::invalid_argument("runOn needs a context object to run the job on");
    co_return co_await detail::RunOnAwaiter<R, F>{context, std::move(job)};
}

} // namespace zorvek
