#pragma once

#include "core/async/run_on.h"
#include "core/async/task.h"

#include <QString>

#include <memory>
#include <type_traits>
#include <vector>

class QObject;

namespace zorvek {

// A fixed set of named worker threads for jobs that must not block the UI thread (database,
// image processing, thumbnails, folder search).
//
// - Threads are named "<name>-<index>", started on their first job and kept until the pool is
//   destroyed.
// - run(job) hands jobs to the workers in strict rotation; run(index, job) lets a caller pin a job
//   (one worker runs its jobs in the order they were given).
// - A job owns its inputs and returns its result by value; the awaiting coroutine resumes on the
//   UI thread with the result or with the job's exception (see runOn).
// - Destroying the pool waits for the running jobs to finish (their awaiters get the results as
//   usual) and, by its Backlog, drops the jobs that have not started (their awaiters resume with
//   a std::runtime_error) or runs them first; then it stops and joins the threads. Results never
//   point back into the pool, so a result that arrives after the pool is gone is still
//   delivered safely. Destroy a pool before the application object, on the UI thread.
class WorkerPool {
public:
    // What destruction does with the jobs that have not started.
    enum class Backlog {
        drop,
        // Each worker runs the jobs queued before the destruction, in order: for short jobs whose
        // effect must not be lost at exit, such as the store's writes.
        finish,
    };

    WorkerPool(QString name, int workerCount, Backlog backlog = Backlog::drop);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int workerCount() const noexcept { return static_cast<int>(m_workers.size()); }

    template <WorkerJob F>
    Task<std::invoke_result_t<F&>> run(F job) {
        return runOn(nextWorker(), std::move(job));
    }

    // Throws std::out_of_range (at the call, not in the task) for an index outside the pool.
    template <WorkerJob F>
    Task<std::invoke_result_t<F&>> run(int workerIndex, F job) {
        return runOn(worker(workerIndex), std::move(job));
    }

private:
    struct Worker;

    QObject* nextWorker();
    QObject* worker(int index);

    QString m_name;
    Backlog m_backlog;
    std::vector<std::unique_ptr<Worker>> m_workers;
    int m_next = 0;
};

} // namespace zorvek
