/*
 * Keeps three lookups beside the owner's task list: a hash from path to position, a count per
 * status, and an ordered set of pending positions. reset rebuilds them by passing each task
 * through added, and both added and statusChanged route count and pending-set changes through
 * _counted, so the three stay in step.
 */
#include "features/uploader/controller/upload_task_index.h"

namespace zorvek {

void UploadTaskIndex::reset(const QList<UploadTask>& tasks) {
    m_byPath.clear();
    m_byPath.reserve(tasks.size());
    m_pending.clear();
    // Zeroed before re-adding, so resetting to an empty list leaves every count at 0.
    m_counts.fill(0);
    for (qsizetype at = 0; at < tasks.size(); ++at)
        added(tasks.at(at), at);
}

void UploadTaskIndex::added(const UploadTask& task, qsizetype at) {
    m_byPath.insert(task.file.path, at);
    _counted(at, task.status, 1);
}

void UploadTaskIndex::statusChanged(qsizetype at, UploadStatus before, UploadStatus after) {
    // A progress update keeps the status, so the counts and the pending set stay untouched.
    if (before == after)
        return;
    _counted(at, before, -1);
    _counted(at, after, 1);
}

std::optional<qsizetype> UploadTaskIndex::positionOf(const QString& path) const {
    const auto found = m_byPath.constFind(path);
    if (found == m_byPath.cend())
        return std::nullopt;
    return *found;
}

std::optional<qsizetype> UploadTaskIndex::firstPending() const {
    if (m_pending.empty())
        return std::nullopt;
    return *m_pending.cbegin();
}

void UploadTaskIndex::_counted(qsizetype at, UploadStatus status, int delta) {
    m_counts.at(slot(status)) += delta;
    if (status != UploadStatus::pending)
        return;
    // Positions are appended in increasing order, so the hint makes an append O(1).
    if (delta > 0)
        m_pending.insert(m_pending.end(), at);
    else
        m_pending.erase(at);
}

} // namespace zorvek
