/*
 * Starts the pool's threads lazily and reports the start through a shared completer. The first
 * ready() creates the completer and launches start, which makes the WorkerPool, queues one job per
 * worker that builds that worker's ImageWork on its own thread, and waits for every answer. Later
 * calls return the same future. The first failure completes the completer with that error, and it
 * stays failed.
 */
#include "core/imaging/image_worker_pool.h"

#include <exception>
#include <stdexcept>
#include <string>

namespace zorvek {

using namespace Qt::StringLiterals;

ImageWorkerPool::ImageWorkerPool(QString kind, int workerCount, ImageWorkFactory factory, Log log)
    : m_kind(std::move(kind))
    , m_workerCount(workerCount)
    , m_factory(std::move(factory))
    , m_log(std::move(log)) {
    // Checked here so the rotation in run never takes a modulo by zero.
    if (m_workerCount < 1)
        throw std::invalid_argument("An image worker pool needs at least one worker");
    if (!m_factory)
        throw std::invalid_argument("An image worker pool needs an image work factory");
}

Task<void> ImageWorkerPool::ready() {
    // The optional doubles as a started flag: only the first call launches start, and every call
    // waits on the one completer.
    if (!m_state->started) {
        m_state->started.emplace();
        start(m_state, m_kind, m_workerCount, m_factory, m_log);
    }
    return m_state->started->future();
}

// Takes copies and the shared State, so it works on its own data however long the awaits take.
Task<void> ImageWorkerPool::start(std::shared_ptr<State> state, QString kind, int workerCount,
                                  ImageWorkFactory factory, Log log) {
    std::exception_ptr failure;
    try {
        state->threads = std::make_unique<WorkerPool>(kind + u"-worker"_s, workerCount);
        std::vector<Task<void>> answers;
        for (int i = 0; i < workerCount; ++i) {
            auto slot = std::make_shared<Slot>();
            state->workerSlots.push_back(slot);
            answers.push_back(state->threads->run(i, [slot, factory, log, kind, i] {
                // Called on the worker thread, as ImageWorkFactory requires.
                slot->work = factory();
                if (!slot->work)
                    throw std::runtime_error(
                        (kind + u" worker %1 could not create its image work"_s.arg(i))
                            .toStdString());
                log.info(u"[worker %1] ready"_s.arg(i));
            }));
        }
        // Every answer is read, also after a failure, so that none goes to the uncaught handler.
        for (Task<void>& answer : answers) {
            try {
                co_await std::move(answer);
            } catch (...) {
                // Only the first error is kept; later ones are read and dropped.
                if (!failure)
                    failure = std::current_exception();
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        state->started->completeError(failure);
        co_return;
    }
    log.info(u"started %1 %2 worker(s)"_s.arg(workerCount).arg(kind));
    state->started->complete();
}

} // namespace zorvek
