#pragma once

#include "features/watcher/data/detected_file.h"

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
    // Replaces the whole queue from the tab's photo list (newest first) after an album change.
    virtual void reseedForAlbum(const QList<DetectedFile>& photos) = 0;
};

} // namespace zorvek
