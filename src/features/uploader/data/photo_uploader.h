#pragma once

#include "core/async/task.h"
#include "features/tab/data/detected_file.h"
#include "features/uploader/data/upload_progress.h"

#include <QString>

#include <optional>

namespace zorvek {

// Uploads one photo into an album: resize, bucket, media link. UploadRepository is the real
// one; the upload queue's tests substitute their own.
class PhotoUploader {
public:
    virtual ~PhotoUploader() = default;

    // Completes once the photo is stored and linked into the album; fails with the cause
    // (StorageLimitExceededException, UnsupportedImageFormatException, GeneralError, the file
    // system's or the bucket's error). `maxDimension` absent means no resizing; `sectionId` is
    // "" when the tab has no section; `tabId` only picks the resize queue.
    virtual Task<void> upload(DetectedFile photo, QString albumId, std::optional<int> maxDimension,
                              UploadProgress progress, QString sectionId, QString tabId) = 0;
};

} // namespace zorvek
