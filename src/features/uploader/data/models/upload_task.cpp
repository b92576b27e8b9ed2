/*
 * Formats a task for logs and tests, printing "null" for an absent error and the progress through
 * QString::number.
 */
#include "features/uploader/data/models/upload_task.h"

namespace zorvek {

QString UploadTask::toString() const {
    return QStringLiteral("UploadTask(id: %1, path: %2, status: %3, progress: %4, error: %5)")
        .arg(id, file.path, uploadStatusName(status), QString::number(progress),
             error.value_or(QStringLiteral("null")));
}

} // namespace zorvek
