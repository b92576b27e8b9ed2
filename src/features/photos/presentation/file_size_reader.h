#pragma once

#include "core/async/lifetime.h"
#include "core/async/task.h"
#include "core/async/worker_pool.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace zorvek {

// Size texts of photos ("1.5 KB", "--") for the views, read on a worker thread so that showing
// a list never waits for the disk. Paths asked for during one turn of the event loop are read
// together; sizesRead() tells which texts have arrived. A text once read is kept (as
// FileUtils::fileSizeString keeps it). UI thread only.
class FileSizeReader : public QObject {
    Q_OBJECT

public:
    explicit FileSizeReader(QObject* parent = nullptr);
    ~FileSizeReader() override;

    // The text when it has been read; otherwise nothing, and the path is queued for reading.
    std::optional<QString> sizeText(const QString& path);

signals:
    void sizesRead(const QStringList& paths);

private:
    Task<void> _readQueued();

    WorkerPool m_worker{QStringLiteral("photo-sizes"), 1};
    QHash<QString, QString> m_texts;
    QSet<QString> m_requested;
    QStringList m_queue;
    bool m_scheduled = false;
    Lifetime m_lifetime;
};

} // namespace zorvek
