/*
 * Maps each UploadStatus to its lower-case name; a value outside the four cases, for example one
 * cast from an integer, gives "unknown".
 */
#include "features/uploader/data/models/upload_status.h"

namespace zorvek {

QString uploadStatusName(UploadStatus status) {
    switch (status) {
    case UploadStatus::pending:
        return QStringLiteral("pending");
    case UploadStatus::uploading:
        return QStringLiteral("uploading");
    case UploadStatus::done:
        return QStringLiteral("done");
    case UploadStatus::failed:
        return QStringLiteral("failed");
    }
    return QStringLiteral("unknown");
}

} // namespace zorvek
