/*
 * Tests for WorkerPool: which worker thread runs each job, whether awaiting code resumes on the UI
 * thread, and how values, move-only objects and exceptions cross between threads. The tests also
 * cover what happens to started and queued jobs when the pool is destroyed. pool.run starts a job
 * and returns a Task, and syncWait drives that Task to its result within a timeout. Workers are
 * identified by their QThread object name, which the tests expect to be the pool name, a dash and
 * the worker index.
 */
#include "core/async/sync_wait.h"
#include "core/async/task.h"
#include "core/async/worker_pool.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <numeric>
#include <semaphore>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zorvek {
namespace {

using namespace std::chrono_literals;

// Run as a job, this reports which worker took it, because each worker thread carries its name as
// the object name.
QString currentThreadName() {
    return QThread::currentThread()->objectName();
}

// Dereferences QCoreApplication::instance() without a check, so an application object must exist
// while the tests run.
bool onUiThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

TEST(WorkerPool, RunsJobsOnNamedWorkersAndResumesOnTheUiThread) {
    WorkerPool pool(QStringLiteral("pool"), 2);
    auto job = [&pool]() -> Task<QString> {
        const QString worker = co_await pool.run(&currentThreadName);
        // The worker's name comes back only if the coroutine continued on the UI thread after the
        // await; otherwise the marker text makes the equality check fail.
        co_return onUiThread() ? worker : QStringLiteral("resumed off the UI thread");
    };
    // With two workers, two jobs in a row go to pool-0 and then pool-1, so the rotation starts at
    // worker 0.
    EXPECT_EQ(syncWait(job(), 10s), QStringLiteral("pool-0"));
    EXPECT_EQ(syncWait(job(), 10s), QStringLiteral("pool-1"));
}

TEST(WorkerPool, HandsJobsOutInStrictRotationOrToTheChosenWorker) {
    WorkerPool pool(QStringLiteral("rot"), 3);
    std::vector<Task<QString>> rotated;
    for (int i = 0; i < 7; ++i)
        rotated.push_back(pool.run(&currentThreadName));
    Task<QString> pinned = pool.run(1, &currentThreadName);

    // The seven rotated jobs on three workers land on worker i % 3, so job 5 goes to rot-2. The
    // pinned job goes to index 1 whatever the rotation has reached.
    for (std::size_t i = 0; i < rotated.size(); ++i)
        EXPECT_EQ(syncWait(std::move(rotated[i]), 10s), QStringLiteral("rot-%1").arg(i % 3)) << i;
    EXPECT_EQ(syncWait(std::move(pinned), 10s), QStringLiteral("rot-1"));
    // Index 3 is one past the last of three workers, and a pool with zero workers is rejected when
    // it is constructed.
    EXPECT_THROW(pool.run(3, &currentThreadName), std::out_of_range);
    EXPECT_THROW(WorkerPool(QStringLiteral("none"), 0), std::invalid_argument);
}

TEST(WorkerPool, MovesInputsInAndResultsOutAndDeliversExceptions) {
    WorkerPool pool(QStringLiteral("io"), 1);
    auto input = std::make_unique<std::vector<int>>(std::vector<int>{1, 2, 3});
    // The job captures a move-only unique_ptr and returns one, so run must accept move-only
    // callables and move-only results.
    Task<std::unique_ptr<int>> sum = pool.run([owned = std::move(input)] {
        int total = 0;
        for (int v : *owned)
            total += v;
        return std::make_unique<int>(total);
    });
    EXPECT_EQ(*syncWait(std::move(sum), 10s), 6);
    EXPECT_EQ(syncWait(pool.run(std::function<int()>([] { return 2; })), 10s), 2);

    // Both failing jobs are started before either one is awaited. Each exception is kept with its
    // Task and rethrown by syncWait on the awaiting thread, with the original type and text.
    Task<int> failing = pool.run([]() -> int { throw std::runtime_error("corrupt JPEG"); });
    Task<void> failingVoid = pool.run([] { throw std::runtime_error("disk full"); });
    try {
        syncWait(std::move(failing), 10s);
        ADD_FAILURE() << "the job's exception must reach the awaiter";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "corrupt JPEG");
    }
    EXPECT_THROW(syncWait(std::move(failingVoid), 10s), std::runtime_error);
}

TEST(WorkerPool, DestroyedWithJobsInFlightDeliversOrDropsEachJobSafely) {
    auto pool = std::make_unique<WorkerPool>(QStringLiteral("gone"), 1);
    // Shared with the job, so it outlives the job. It lets the test wait until the first job is
    // really running, so the pool is destroyed while that job is in progress rather than before it
    // starts.
    auto started = std::make_shared<std::binary_semaphore>(0);
    Task<int> running = pool->run([started] {
        started->release();
        std::this_thread::sleep_for(50ms);
        return 1;
    });
    std::vector<Task<int>> queued;
    for (int i = 0; i < 5; ++i)
        queued.push_back(pool->run([i] { return 10 + i; }));

    started->acquire();
    pool.reset(); // waits for the running job; the queued ones never run

    EXPECT_EQ(syncWait(std::move(running), 10s), 1) << "a job that ran delivers its result";
    for (Task<int>& task : queued) {
        try {
            syncWait(std::move(task), 10s);
            ADD_FAILURE() << "a job that never ran cannot have a result";
        } catch (const std::runtime_error& e) {
            // A job that never started is reported as a runtime_error whose text contains this
            // phrase.
            EXPECT_NE(std::string(e.what()).find("dropped before it ran"), std::string::npos);
        }
    }
}

TEST(WorkerPool, DestroyedWithABacklogToFinishRunsEveryQueuedJobInOrder) {
    // Backlog::finish makes destruction run every queued job instead of dropping it.
    auto pool =
        std::make_unique<WorkerPool>(QStringLiteral("drain"), 2, WorkerPool::Backlog::finish);
    auto order = std::make_shared<std::vector<int>>();
    std::vector<Task<int>> jobs;
    for (int i = 0; i < 20; ++i)
        jobs.push_back(pool->run(0, [i, order] {
            // The sleep makes it likely that most jobs are still queued when reset is called, so
            // the drain really happens during destruction.
            std::this_thread::sleep_for(2ms);
            order->push_back(i);
            return i;
        }));
    pool.reset();

    // Holds 0 to 19, the order in which the jobs were submitted.
    std::vector<int> expected(20);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(*order, expected) << "every job ran before the pool was gone, in order";
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(syncWait(std::move(jobs[static_cast<std::size_t>(i)]), 10s), i);
}

} // namespace
} // namespace zorvek
