#pragma once

#include "core/async/completer.h"
#include "core/async/task.h"
#include "core/async/worker_pool.h"
#include "core/imaging/image_work.h"
#include "core/logging/log.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace zorvek {

// The worker threads of an image service ("{kind}-worker-{i}"), each with its own ImageWork.
//
// Nothing runs until the first ready(): then every worker starts at once, makes its ImageWork
// with the factory and answers; the pool is ready when all have, and logs "[worker {i}] ready"
// for each and one line with the number started. A start that fails (the factory throws or
// gives nothing) stays failed: every ready() rethrows that error and the factory is not called
// again. Jobs go to the workers in strict rotation, whatever their load; a worker runs its jobs
// one after the other. UI thread only.
class ImageWorkerPool {
public:
    ImageWorkerPool(QString kind, int workerCount, ImageWorkFactory factory, Log log);
    ImageWorkerPool(const ImageWorkerPool&) = delete;
    ImageWorkerPool& operator=(const ImageWorkerPool&) = delete;

    int workerCount() const noexcept { return m_workerCount; }

    // Starts the workers on the first call; every call waits for that one start.
    Task<void> ready();

    // Runs `job(ImageWork&, workerIndex)` on the next worker. Only after ready() succeeded. The
    // job owns its inputs and returns its result by value.
    template <typename F>
    Task<std::invoke_result_t<F&, ImageWork&, int>> run(F job) {
        const int index = m_next;
        m_next = (m_next + 1) % m_workerCount;
        auto slot = m_state->workerSlots.at(static_cast<std::size_t>(index));
        return m_state->threads->run(
            index, [slot = std::move(slot), index, job = std::move(job)]() mutable {
                return job(*slot->work, index);
            });
    }

private:
    // What a worker keeps between jobs. Filled and used only on its own thread; the UI thread
    // holds it until that thread has been joined.
    struct Slot {
        std::unique_ptr<ImageWork> work;
    };
    // Shared with the start, which outlives any single waiter.
    struct State {
        std::optional<Completer<void>> started;
        // Declared before the threads so that the threads are joined before their slots go.
        std::vector<std::shared_ptr<Slot>> workerSlots;
        std::unique_ptr<WorkerPool> threads;
    };

    static Task<void> start(std::shared_ptr<State> state, QString kind, int workerCount,
                            ImageWorkFactory factory, Log log);

    QString m_kind;
    int m_workerCount;
    ImageWorkFactory m_factory;
    Log m_log;
    std::shared_ptr<State> m_state = std::make_shared<State>();
    int m_next = 0;
};

} // namespace zorvek
