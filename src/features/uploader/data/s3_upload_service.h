#pragma once

#include "core/async/worker_pool.h"
#include "core/config/settings.h"
#include "core/logging/log.h"
#include "features/uploader/data/temp_file_uploader.h"

#include <QStringView>

namespace zorvek {

// Puts a photo into the temporary storage bucket under "temp/prod/{fileName}": one PutObject up
// to partSize bytes, a multipart upload of partSize-byte parts (sent one at a time) above it,
// aborted when a part or the completion fails. Each photo gets its own S3Client, which makes each
// call (each part on its own) up to the settings' maxAttempts times when it fails for a passing
// reason; progress only moves when a part is in, so a retried part never sets it back. Every
// line goes to the log "S3UploadService", one per retry among them; neither the secret key nor a
// signature ever does.
//
// Application-wide and stateless between calls; a photo's file is read on a worker thread of
// its own. UI thread only.
class S3UploadService final : public TempFileUploader {
public:
    static constexpr QStringView bucket = u"zorvek-upload-temp";
    static constexpr QStringView region = u"ap-southeast-1";
    static constexpr QStringView keyPrefix = u"temp/prod/";
    // Larger photos go multipart; also the size of every part but the last.
    static constexpr qsizetype partSize = 5'242'880;

    explicit S3UploadService(Settings::S3 settings);

    Task<QString> uploadTempFile(std::optional<QByteArray> bytes, QString fileName,
                                 std::optional<QString> filePath, UploadProgress progress) override;

private:
    Task<QByteArray> readFile(const QString& path);

    Settings::S3 m_settings;
    Log m_log{u"S3UploadService"};
    WorkerPool m_io;
};

} // namespace zorvek
