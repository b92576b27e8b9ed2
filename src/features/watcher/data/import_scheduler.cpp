/*
 * Per-tab queues of import work sit in a shared Core, and one detached coroutine loop drains them
 * one job at a time. It completes each job's Completer once the work has run or failed; cancelling
 * a tab or destroying the scheduler completes the unrun ones.
 */
#include "features/watcher/data/import_scheduler.h"

#include "core/async/async_error.h"
#include "core/async/completer.h"
#include "core/async/tab_job_queue.h"
#include "core/logging/log.h"

#include <exception>
#include <utility>

namespace zorvek {

namespace {

struct ImportJob {
    ImportScheduler::Work work;
    Completer<void> done;
};

} // namespace

// Shared with the drain loop, which may outlive the scheduler while a chunk's work is suspended.
struct ImportScheduler::Core {
    TabJobQueue<ImportJob> queues;
    bool running = false;
    bool destroyed = false;
    Log log{u"ImportScheduler"};
};

ImportScheduler::ImportScheduler()
    : m_core(std::make_shared<Core>()) {}

ImportScheduler::~ImportScheduler() {
    // This is set before the remaining signals are completed, so a loop suspended inside a chunk
    // stops after it instead of taking another.
    m_core->destroyed = true;
    for (ImportJob& job : m_core->queues.takeAll())
        job.done.complete();
}

Task<void> ImportScheduler::runChunk(const QString& tabId, Work work) {
    Completer<void> done;
    // The signal is taken before the job is queued, because the pump may run the chunk within this
    // call.
    Task<void> signal = done.future();
    m_core->queues.push(tabId, ImportJob{std::move(work), done});
    _pump(m_core).detach();
    return signal;
}

void ImportScheduler::cancelTab(const QString& tabId) {
    for (ImportJob& job : m_core->queues.removeTab(tabId))
        job.done.complete();
}

Task<void> ImportScheduler::_pump(std::shared_ptr<Core> core) {
    // A loop that is already draining reaches the new chunk by itself.
    if (core->running)
        co_return;
    core->running = true;
    while (!core->destroyed) {
        std::optional<ImportJob> job = core->queues.takeNext();
        if (!job)
            break;
        try {
            Task<void> running = job->work();
            co_await std::move(running);
        } catch (...) {
            core->log.severe(QStringLiteral("An import chunk failed"),
                             AsyncError::from(std::current_exception()).message);
        }
        job->done.complete();
    }
    // This is cleared only once the queues are empty or the scheduler is gone, so the next
    // runChunk() starts a fresh loop.
    core->running = false;
}

} // namespace zorvek
