/*
 * Merges the watcher's photo list with the upload queue. The tasks are first indexed by file path;
 * the files are then walked in order, and a file with a task gets that task's status and progress,
 * while the rest are copied as they are. Both waiting and running tasks show as uploading.
 */
#include "features/photos/presentation/displayed_photos.h"

#include <QHash>

namespace zorvek {

namespace {

FileStatus shownStatus(UploadStatus status) {
    switch (status) {
    case UploadStatus::pending:
    case UploadStatus::uploading:
        return FileStatus::uploading;
    case UploadStatus::done:
        return FileStatus::done;
    case UploadStatus::failed:
        return FileStatus::failed;
    }
    // A value outside the four named cases falls back to uploading.
    return FileStatus::uploading;
}

} // namespace

QList<DetectedFile> displayedPhotos(const QList<DetectedFile>& files,
                                    const QList<UploadTask>& tasks) {
    // With no tasks, the input list is returned as it is.
    if (tasks.isEmpty())
        return files;
    // The queue never holds two tasks of one photo; should it, the later one counts.
    QHash<QString, const UploadTask*> taskOfPath;
    // The stored pointers refer into `tasks`, which stays unchanged for the whole call.
    taskOfPath.reserve(tasks.size());
    for (const UploadTask& task : tasks)
        taskOfPath.insert(task.file.path, &task);
    QList<DetectedFile> shown;
    shown.reserve(files.size());
    for (const DetectedFile& file : files) {
        const auto found = taskOfPath.constFind(file.path);
        if (found == taskOfPath.constEnd()) {
            shown.append(file);
            continue;
        }
        shown.append(shownWithTask(file, **found));
    }
    return shown;
}

DetectedFile shownWithTask(const DetectedFile& file, const UploadTask& task) {
    // Only status and progress are replaced; every other field comes from the watcher's file.
    return file.copyWith({.status = shownStatus(task.status), .uploadProgress = task.progress});
}

QString photoUploadStatus(FileStatus status) {
    switch (status) {
    case FileStatus::pending:
    case FileStatus::uploading:
        return QStringLiteral("uploading");
    case FileStatus::done:
        return QStringLiteral("done");
    case FileStatus::failed:
        return QStringLiteral("failed");
    }
    // A status outside the named cases reads as "uploading".
    return QStringLiteral("uploading");
}

} // namespace zorvek
