#pragma once

#include "features/tab/data/detected_file.h"
#include "features/uploader/data/models/upload_status.h"

#include <QString>
#include <QTypeInfo>

#include <optional>

namespace zorvek {

// The fields UploadTask::copyWith may change; a member left empty keeps the field's value.
struct UploadTaskChanges {
    std::optional<UploadStatus> status;
    std::optional<double> progress;
    std::optional<QString> error;
};

// One photo in a tab's upload queue. `id` finds the task again (nothing parses it) and, like
// `file`, never changes; a retried task keeps its id.
struct UploadTask {
    QString id;
    DetectedFile file;
    UploadStatus status = UploadStatus::pending;
    double progress = 0.0;        // of the bucket step, 0.0 to 1.0
    std::optional<QString> error; // the text form of the last failure; only on a failed task

    // A task that waits for a slot from the start: no progress, no error.
    static UploadTask waiting(QString id, DetectedFile file) {
        return UploadTask{.id = std::move(id), .file = std::move(file)};
    }

    UploadTask copyWith(const UploadTaskChanges& changes) const {
        UploadTask next = *this;
        if (changes.status)
            next.status = *changes.status;
        if (changes.progress)
            next.progress = *changes.progress;
        if (changes.error)
            next.error = *changes.error;
        return next;
    }

    // Unlike DetectedFile's identity, every field counts here: tests compare whole states.
    friend bool operator==(const UploadTask& a, const UploadTask& b) {
        return a.id == b.id && a.file.path == b.file.path && a.status == b.status &&
               a.progress == b.progress && a.error == b.error;
    }

    // "UploadTask(id: ..., path: ..., status: failed, progress: 0, error: ...)"
    QString toString() const;
};

} // namespace zorvek

// As DetectedFile: a queue of tens of thousands grows by moving memory, not by copying tasks.
Q_DECLARE_TYPEINFO(zorvek::UploadTask, Q_RELOCATABLE_TYPE);
