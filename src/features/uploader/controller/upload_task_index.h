#pragma once

#include "features/uploader/data/models/upload_task.h"

#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <set>

namespace zorvek {

// What the upload queue looks up on every enqueue, grant and progress tick, kept beside its task
// list so that none of it walks the list: where a photo's task is, how many tasks are in each
// status, and which waiting task comes first. A path is in the queue at most once, so the path
// finds the task. The owner reports every change it makes to the list.
class UploadTaskIndex {
public:
    // Forgets everything and indexes `tasks` anew.
    void reset(const QList<UploadTask>& tasks);
    // The task was appended at position `at`.
    void added(const UploadTask& task, qsizetype at);
    // The task at position `at` went from `before` to `after`.
    void statusChanged(qsizetype at, UploadStatus before, UploadStatus after);

    bool holds(const QString& path) const { return m_byPath.contains(path); }
    std::optional<qsizetype> positionOf(const QString& path) const;
    qsizetype count(UploadStatus status) const { return m_counts.at(slot(status)); }
    // The position of the first waiting task in queue order.
    std::optional<qsizetype> firstPending() const;

private:
    static std::size_t slot(UploadStatus status) { return static_cast<std::size_t>(status); }
    void _counted(qsizetype at, UploadStatus status, int delta);

    QHash<QString, qsizetype> m_byPath;
    // Ordered, so the oldest waiting task is the first; a retried task keeps its place.
    std::set<qsizetype> m_pending;
    std::array<qsizetype, 4> m_counts{};
};

} // namespace zorvek
