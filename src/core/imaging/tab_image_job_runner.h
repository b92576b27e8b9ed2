#pragma once

#include "core/async/tab_job_queue.h"
#include "core/async/task.h"
#include "core/async/worker_pool.h"
#include "core/imaging/image_work.h"
#include "core/imaging/image_worker_pool.h"
#include "core/logging/log.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace zorvek {

// Runs the image jobs of an image service (the upload resizer, the thumbnail maker): jobs wait in
// per-tab queues and are started one tab at a time in turn, at most workerCount() at once. A job
// is a coroutine of its own that reads its file on the runner's I/O thread, does its pixel work on
// one of the image workers ("{kind}-worker-{i}", started with the first job that asks for them)
// and may write a file back; it counts as running from its start to its end.
//
// A job that is taken out of its queue before it starts (cancelTab(), or the runner going) is
// dropped instead: its `drop` runs in place of `run`. Running jobs finish on their own; they keep
// what they need alive themselves. UI thread only.
class TabImageJobRunner {
public:
    struct Job {
        std::function<Task<void>()> run; // started when the job's turn comes
        std::function<void()> drop;      // called instead when the job will never start
    };

    // `kind` names the threads ("{kind}-worker-{i}", "{kind}-io-0").
    TabImageJobRunner(QString kind, int workerCount, ImageWorkFactory factory, Log log);
    // Drops the jobs still waiting.
    ~TabImageJobRunner();
    TabImageJobRunner(const TabImageJobRunner&) = delete;
    TabImageJobRunner& operator=(const TabImageJobRunner&) = delete;

    int workerCount() const noexcept;

    // Drops every waiting job and starts none from now on, as the destructor does; for an owner
    // whose running jobs keep the runner alive beyond the owner's own end.
    void close();

    void submit(const QString& tabId, Job job);
    // Drops the tab's waiting jobs, in their order; returns how many there were.
    int cancelTab(const QString& tabId);

    // Blocking file work, done on the runner's one I/O thread so that the UI thread never waits
    // for the disk. Failures arrive as FileAccessError.
    Task<QByteArray> readFile(const QString& path);
    Task<void> writeFileDurably(const QString& path, QByteArray bytes);
    Task<void> removeFile(const QString& path);
    // For each path, in order, whether it names an existing regular file.
    Task<QList<bool>> filesExist(QStringList paths);

    // Runs `job(ImageWork&, workerIndex)` on the next image worker, starting the workers first if
    // they are not yet running; a start that failed fails every job with its error.
    template <typename F>
    Task<std::invoke_result_t<F&, ImageWork&, int>> runOnWorker(F job) {
        return runOnReadyWorker(m_state, std::move(job));
    }

private:
    struct State {
        State(QString kind, int count, ImageWorkFactory factory, Log log);

        const int workerCount;
        TabJobQueue<Job> queues;
        int running = 0;
        bool closed = false;
        WorkerPool io;
        ImageWorkerPool workers;
    };

    static void pump(const std::shared_ptr<State>& state);
    static Task<void> runJob(std::shared_ptr<State> state, Job job);

    template <typename F>
    static Task<std::invoke_result_t<F&, ImageWork&, int>>
    runOnReadyWorker(std::shared_ptr<State> state, F job) {
        // The worker tasks are made outside any co_await expression: g++ 12 destroys a closure
        // made inside one twice.
        Task<void> ready = state->workers.ready();
        co_await std::move(ready);
        auto running = state->workers.run(std::move(job));
        co_return co_await std::move(running);
    }

    std::shared_ptr<State> m_state;
};

} // namespace zorvek
