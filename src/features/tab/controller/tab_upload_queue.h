#pragma once

#include "features/tab/data/detected_file.h"

#include <QList>

namespace zorvek {

// What a tab's photo list hands to the same tab's upload queue. UploaderController is the real
// one; the watcher's tests substitute their own.
class TabUploadQueue {
public:
    virtual ~TabUploadQueue() = default;

    // Adds a waiting task unless the photo (by path) is already in the queue.
    virtual void enqueue(const DetectedFile& photo) = 0;
    // enqueue() for each photo in order, published as one change.
    virtual void enqueueAll(const QList<DetectedFile>& photos) = 0;
    // Adds a failed task for each photo that has none, for the retry controls.
    virtual void restoreFailed(const QList<DetectedFile>& photos) = 0;
    // Replaces the whole queue from the tab's photo list (newest first) after the tab's album
    // became `albumId`. A photo whose upload runs for that album (or has not read the album yet)
    // keeps its running task. On a tab that is not `started` the waiting tasks are held back
    // until resume().
    virtual void reseedForAlbum(const QString& albumId, const QList<DetectedFile>& photos,
                                bool started) = 0;
    // The tab started: waiting tasks held back by a reseed may start.
    virtual void resume() = 0;
};

} // namespace zorvek
