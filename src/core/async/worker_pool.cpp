#include "core/async/worker_pool.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <stdexcept>

namespace zorvek {

struct WorkerPool::Worker {
    QThread thread;
    // Jobs are queued calls on this object, which lives in `thread`.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();

    ~Worker() {
        thread.quit();
        thread.wait();
        // The context is deleted after its thread has finished, so no job runs concurrently.
    }
};

WorkerPool::WorkerPool(QString name, int workerCount, Backlog backlog)
    : m_name(std::move(name))
    , m_backlog(backlog) {
    if (workerCount < 1)
        throw std::invalid_argument("A WorkerPool needs at least one worker");
    m_workers.reserve(static_cast<std::size_t>(workerCount));
    for (int i = 0; i < workerCount; ++i) {
        auto worker = std::make_unique<Worker>();
        worker->thread.setObjectName(QStringLiteral("%1-%2").arg(m_name).arg(i));
        worker->context->moveToThread(&worker->thread);
        m_workers.push_back(std::move(worker));
    }
}

WorkerPool::~WorkerPool() {
    if (m_backlog == Backlog::finish) {
        // The stop is queued behind the backlog, so every job queued before it runs; the threads
        // are joined here, before ~Worker's own quit() could cut the backlog short.
        for (const auto& worker : m_workers) {
            QThread* thread = &worker->thread;
            QMetaObject::invokeMethod(
                worker->context.get(), [thread] { thread->quit(); }, Qt::QueuedConnection);
        }
        for (const auto& worker : m_workers)
            worker->thread.wait();
        m_workers.clear();
        return;
    }
    // A thread's event loop may still deliver calls queued before quit(), so without this the
    // destructor could sit through the whole backlog. Removed jobs never run; their tickets tell
    // the awaiters so. A job a worker has already taken off its queue is not affected.
    for (const auto& worker : m_workers)
        QCoreApplication::removePostedEvents(worker->context.get());
    // Stop all workers before joining any, so that they wind down in parallel.
    for (const auto& worker : m_workers)
        worker->thread.quit();
    m_workers.clear();
}

QObject* WorkerPool::nextWorker() {
    const int index = m_next;
    m_next = (m_next + 1) % workerCount();
    return worker(index);
}

QObject* WorkerPool::worker(int index) {
    if (index < 0 || index >= workerCount())
        throw std::out_of_range("WorkerPool::run: no worker with that index");
    Worker& chosen = *m_workers[static_cast<std::size_t>(index)];
    if (!chosen.thread.isRunning())
        chosen.thread.start();
    return chosen.context.get();
}

} // namespace zorvek
