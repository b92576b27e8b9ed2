#pragma once

#include "core/async/task.h"
#include "features/uploader/data/upload_progress.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace zorvek {

// Puts one photo's bytes into the temporary storage bucket and answers the storage link
// ("/temp/prod/{fileName}"). S3UploadService is the real one; tests substitute their own.
class TempFileUploader {
public:
    virtual ~TempFileUploader() = default;

    // Uploads `bytes` when given, otherwise the whole file at `filePath` (which must then be
    // given). Fails with the file system's or the bucket's error.
    virtual Task<QString> uploadTempFile(std::optional<QByteArray> bytes, QString fileName,
                                         std::optional<QString> filePath,
                                         UploadProgress progress) = 0;
};

} // namespace zorvek
