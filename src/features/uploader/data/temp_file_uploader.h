#pragma once

#include "core/async/task.h"
#include "features/uploader/data/upload_progress.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace zorvek {

// The photo file that the bytes of an upload were made from, as it was before they were made: a
// multipart upload cut off by a crash is continued by a later run only for the same photo of the
// same tab, unchanged.
struct UploadSource {
    QString tabId;
    QString path;
    qint64 size = 0;
    qint64 modifiedAt = 0; // milliseconds since the epoch
};

// Puts one photo's bytes into the temporary storage bucket and answers the storage link
// ("/temp/prod/{fileName}"). S3UploadService is the real one; tests substitute their own.
class TempFileUploader {
public:
    virtual ~TempFileUploader() = default;

    // Uploads `bytes` when given, otherwise the whole file at `filePath` (which must then be
    // given). `source`, when known, lets a multipart upload survive a crash. Fails with the file
    // system's or the bucket's error.
    virtual Task<QString> uploadTempFile(std::optional<QByteArray> bytes, QString fileName,
                                         std::optional<QString> filePath, UploadProgress progress,
                                         std::optional<UploadSource> source) = 0;
};

} // namespace zorvek
