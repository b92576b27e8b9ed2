#pragma once

#include <QString>

namespace zorvek {

// Where one photo of a tab's upload queue stands.
enum class UploadStatus {
    pending,   // waiting for a slot
    uploading, // holds a slot; the upload runs
    done,      // stored and registered in the album
    failed,    // the last attempt failed; waits for a retry
};

// "pending", "uploading", "done", "failed": for logs and test output.
QString uploadStatusName(UploadStatus status);

} // namespace zorvek
