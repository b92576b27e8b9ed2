#pragma once

#include "features/uploader/data/models/upload_task.h"

#include <QList>

#include <optional>

namespace zorvek {

// The fields UploadQueueState::copyWith may change; a member left empty keeps the field's value.
struct UploadQueueStateChanges {
    std::optional<QList<UploadTask>> tasks;
    std::optional<bool> storageFull;
};

// A tab's upload queue as its screens see it: the tasks in queue order (waiting ones start in
// this order) and whether the account's storage allowance ran out, which stops new uploads.
struct UploadQueueState {
    QList<UploadTask> tasks;
    bool storageFull = false;

    // The waiting tasks, in queue order.
    QList<UploadTask> pending() const { return withStatus(UploadStatus::pending); }
    // The tasks whose upload runs.
    QList<UploadTask> active() const { return withStatus(UploadStatus::uploading); }

    UploadQueueState copyWith(const UploadQueueStateChanges& changes) const {
        UploadQueueState next = *this;
        if (changes.tasks)
            next.tasks = *changes.tasks;
        if (changes.storageFull)
            next.storageFull = *changes.storageFull;
        return next;
    }

    bool operator==(const UploadQueueState&) const = default;

private:
    QList<UploadTask> withStatus(UploadStatus status) const {
        QList<UploadTask> matching;
        for (const UploadTask& task : tasks)
            if (task.status == status)
                matching.append(task);
        return matching;
    }
};

} // namespace zorvek
