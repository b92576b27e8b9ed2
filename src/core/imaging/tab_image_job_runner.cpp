/*
 * Runs image jobs from per-tab queues on a fixed number of worker places, and routes file work
 * through io, built with a count of 1. State is shared so that detached job coroutines can outlive
 * the runner. pump starts queued jobs while places are free, and each finished job frees its place
 * and pumps again. close and cancelTab drop queued jobs only.
 */
#include "core/imaging/tab_image_job_runner.h"

#include "core/async/uncaught_error.h"
#include "core/utils/file_io.h"

#include <QFileInfo>

#include <stdexcept>
#include <vector>

namespace zorvek {

using namespace Qt::StringLiterals;

TabImageJobRunner::State::State(QString kind, int count, ImageWorkFactory factory, Log log)
    : workerCount(count)
    , io(kind + u"-io"_s, 1)
    , workers(std::move(kind), count, std::move(factory), std::move(log)) {}

TabImageJobRunner::TabImageJobRunner(QString kind, int workerCount, ImageWorkFactory factory,
                                     Log log) {
    // With zero workers, pump would never start a job.
    if (workerCount < 1)
        throw std::invalid_argument("An image job runner needs at least one worker");
    m_state =
        std::make_shared<State>(std::move(kind), workerCount, std::move(factory), std::move(log));
}

TabImageJobRunner::~TabImageJobRunner() {
    close();
}

void TabImageJobRunner::close() {
    // Set first so that pump, called as running jobs finish, starts nothing new; those running
    // jobs still complete.
    m_state->closed = true;
    for (Job& job : m_state->queues.takeAll())
        job.drop();
}

int TabImageJobRunner::workerCount() const noexcept {
    return m_state->workerCount;
}

void TabImageJobRunner::submit(const QString& tabId, Job job) {
    m_state->queues.push(tabId, std::move(job));
    pump(m_state);
}

int TabImageJobRunner::cancelTab(const QString& tabId) {
    std::vector<Job> jobs = m_state->queues.removeTab(tabId);
    for (Job& job : jobs)
        job.drop();
    // Only queued jobs are counted; running ones are not stopped.
    return static_cast<int>(jobs.size());
}

Task<QByteArray> TabImageJobRunner::readFile(const QString& path) {
    return m_state->io.run([path] { return readWholeFile(path); });
}

Task<void> TabImageJobRunner::writeFileDurably(const QString& path, QByteArray bytes) {
    return m_state->io.run(
        [path, bytes = std::move(bytes)] { zorvek::writeFileDurably(path, bytes); });
}

Task<void> TabImageJobRunner::removeFile(const QString& path) {
    return m_state->io.run([path] { removeFileIfPresent(path); });
}

Task<QList<bool>> TabImageJobRunner::filesExist(QStringList paths) {
    return m_state->io.run([paths = std::move(paths)] {
        QList<bool> found;
        found.reserve(paths.size());
        for (const QString& path : paths)
            found.append(QFileInfo(path).isFile());
        return found;
    });
}

void TabImageJobRunner::pump(const std::shared_ptr<State>& state) {
    while (!state->closed && state->running < state->workerCount) {
        std::optional<Job> job = state->queues.takeNext();
        if (!job)
            return;
        ++state->running;
        // Detached: runJob releases its own place, so nothing awaits it here.
        runJob(state, std::move(*job)).detach();
    }
}

// Takes state by value so the shared State lives until this job ends, even after the runner is
// gone.
Task<void> TabImageJobRunner::runJob(std::shared_ptr<State> state, Job job) {
    // A job reports its own failures to whoever waits for it; one that escapes still must not
    // keep its worker place.
    try {
        Task<void> running = job.run();
        co_await std::move(running);
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
    // Reached after success or a caught failure, so the place is always freed before pump refills
    // it.
    --state->running;
    pump(state);
}

} // namespace zorvek
