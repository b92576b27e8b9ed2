/*
 * Asks the thumbnail service for each path and collects the answers in m_pending. The first answer
 * after a flush starts a single-shot timer, and when it fires the whole map goes to the apply
 * callback in one call. Coroutines are static and get the lifetime flag, which they check after
 * each wait before touching the batcher.
 */
#include "features/watcher/controller/thumbnail_batcher.h"

#include "core/async/timer_awaiter.h"
#include "features/watcher/data/thumbnail_service.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace zorvek {

ThumbnailBatcher::ThumbnailBatcher(QString tabId, ThumbnailService& thumbnails,
                                   std::shared_ptr<const DisposeFlag> life, Apply apply)
    : m_tabId(std::move(tabId))
    , m_thumbnails(thumbnails)
    , m_life(std::move(life))
    , m_apply(std::move(apply)) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(flushMs);
    m_timer.callOnTimeout([this] { flush(); });
}

void ThumbnailBatcher::request(const QString& path) {
    requestOne(this, m_life, path).detach();
}

void ThumbnailBatcher::requestInBackground(QStringList paths) {
    requestChunks(this, m_life, std::move(paths)).detach();
}

void ThumbnailBatcher::forget(const QString& path) {
    // Drops only an answer already received; a request still in flight can insert its path later.
    m_pending.remove(path);
}

void ThumbnailBatcher::cancel() {
    m_timer.stop();
    m_pending.clear();
    m_thumbnails.cancelTab(m_tabId);
}

// Static with the lifetime passed in: once it is disposed, `self` may be gone.
Task<void> ThumbnailBatcher::requestOne(ThumbnailBatcher* self,
                                        std::shared_ptr<const DisposeFlag> life, QString path) {
    auto asking = self->m_thumbnails.getOrCreate(self->m_tabId, path);
    const std::optional<QString> thumbnail = co_await std::move(asking);
    if (life->disposed() || !thumbnail)
        co_return;
    // A second answer for the same path before the flush replaces the first.
    self->m_pending.insert(path, *thumbnail);
    // A running timer is not restarted, so answers within flushMs of the first join its batch.
    if (!self->m_timer.isActive())
        self->m_timer.start();
}

Task<void> ThumbnailBatcher::requestChunks(ThumbnailBatcher* self,
                                           std::shared_ptr<const DisposeFlag> life,
                                           QStringList paths) {
    for (qsizetype start = 0; start < paths.size(); start += backgroundChunk) {
        // The first chunk goes out at once; 1200 paths give chunks 0–499, 500–999 and 1000–1199
        // with two yields.
        if (start > 0)
            co_await yieldToEventLoop();
        if (life->disposed())
            co_return;
        const qsizetype end = std::min(start + backgroundChunk, paths.size());
        for (qsizetype i = start; i < end; ++i)
            self->request(paths.at(i));
    }
}

void ThumbnailBatcher::flush() {
    if (m_life->disposed() || m_pending.isEmpty())
        return;
    // m_pending is emptied before the callback runs, so the next batch starts empty.
    const QHash<QString, QString> results = std::exchange(m_pending, {});
    m_apply(results);
}

} // namespace zorvek
