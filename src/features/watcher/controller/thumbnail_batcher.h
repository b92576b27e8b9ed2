#pragma once

#include "core/async/lifetime.h"
#include "core/async/task.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

namespace zorvek {

class ThumbnailService;

// Asks the thumbnail service for a tab's previews and hands the answers over in batches: at most
// one batch per flushMs, however many answers arrive, so a tab of thousands of photos is not
// republished per thumbnail. An absent answer (no preview could be made) is left out.
//
// Owned by the tab's watcher controller and tied to its lifetime: once that is disposed, answers
// are dropped and nothing is handed over. UI thread only.
class ThumbnailBatcher {
public:
    // Photo path -> thumbnail path, for the photos answered since the last batch.
    using Apply = std::function<void(const QHash<QString, QString>&)>;

    static constexpr int flushMs = 200;
    static constexpr int backgroundChunk = 500;

    ThumbnailBatcher(QString tabId, ThumbnailService& thumbnails,
                     std::shared_ptr<const DisposeFlag> life, Apply apply);
    ThumbnailBatcher(const ThumbnailBatcher&) = delete;
    ThumbnailBatcher& operator=(const ThumbnailBatcher&) = delete;

    void request(const QString& path);
    // request() for each path, backgroundChunk at a time with a yield to the event loop between.
    void requestInBackground(QStringList paths);
    // Drops an answer not yet handed over (the photo left the tab).
    void forget(const QString& path);
    // The tab closed: stops the timer and drops the tab's waiting requests.
    void cancel();

private:
    static Task<void> requestOne(ThumbnailBatcher* self, std::shared_ptr<const DisposeFlag> life,
                                 QString path);
    static Task<void> requestChunks(ThumbnailBatcher* self, std::shared_ptr<const DisposeFlag> life,
                                    QStringList paths);
    void flush();

    QString m_tabId;
    ThumbnailService& m_thumbnails;
    std::shared_ptr<const DisposeFlag> m_life;
    Apply m_apply;
    QHash<QString, QString> m_pending;
    QTimer m_timer;
};

} // namespace zorvek
