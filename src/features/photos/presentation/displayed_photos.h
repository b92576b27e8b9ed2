#pragma once

#include "features/tab/data/detected_file.h"
#include "features/uploader/data/models/upload_task.h"

#include <QList>
#include <QString>

namespace zorvek {

// The tab's photos as the dashboard shows them: a photo that has an upload task takes its status
// and progress from the task (waiting and running both show as uploading); the others are shown
// as the watcher has them. The order is the watcher's.
QList<DetectedFile> displayedPhotos(const QList<DetectedFile>& files,
                                    const QList<UploadTask>& tasks);

// The photo as shown while it has `task`: the task's status (waiting and running both as
// uploading) and progress.
DetectedFile shownWithTask(const DetectedFile& file, const UploadTask& task);

// The status a photo shows: "uploading" (also for a photo that merely waits), "done" or
// "failed".
QString photoUploadStatus(FileStatus status);

} // namespace zorvek
