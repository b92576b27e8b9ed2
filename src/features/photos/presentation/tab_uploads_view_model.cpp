/*
 * Turns an upload queue into counts by status, and into the texts and fraction that the progress
 * card and failure bar show. setQueue recounts each queue and signals changed only when a count
 * differs; retryAllFailed just calls the function given at construction.
 */
#include "features/photos/presentation/tab_uploads_view_model.h"

namespace zorvek {

TabUploadsViewModel::TabUploadsViewModel(std::function<void()> retryAllFailed, QObject* parent)
    : QObject(parent)
    , m_retryAllFailed(std::move(retryAllFailed)) {}

TabUploadsViewModel::~TabUploadsViewModel() = default;

TabUploadsViewModel::Counts TabUploadsViewModel::countTasks(const QList<UploadTask>& tasks) {
    Counts counts;
    counts.total = static_cast<int>(tasks.size());
    for (const UploadTask& task : tasks) {
        switch (task.status) {
        // Pending and uploading both count as active.
        case UploadStatus::pending:
        case UploadStatus::uploading:
            ++counts.active;
            break;
        case UploadStatus::done:
            ++counts.done;
            break;
        case UploadStatus::failed:
            ++counts.failed;
            break;
        }
    }
    return counts;
}

void TabUploadsViewModel::setQueue(const UploadQueueState& queue) {
    const Counts counts = countTasks(queue.tasks);
    // Equal counts mean no property can differ, so no signal is sent.
    if (counts == m_counts)
        return;
    m_counts = counts;
    emit changed();
}

QString TabUploadsViewModel::progressText() const {
    const int left = remaining();
    return left == 1 ? QStringLiteral("Uploading 1 photo")
                     : QStringLiteral("Uploading %1 photos").arg(left);
}

double TabUploadsViewModel::progressFraction() const {
    // No tasks gives 0 instead of dividing by zero; 3 done of 4 gives 0.75.
    return m_counts.total == 0 ? 0.0 : static_cast<double>(m_counts.done) / m_counts.total;
}

QString TabUploadsViewModel::failureText() const {
    if (m_counts.failed == 0)
        return {};
    return m_counts.failed == 1 ? QStringLiteral("1 photo failed to upload")
                                : QStringLiteral("%1 photos failed to upload").arg(m_counts.failed);
}

void TabUploadsViewModel::retryAllFailed() {
    m_retryAllFailed();
}

} // namespace zorvek
