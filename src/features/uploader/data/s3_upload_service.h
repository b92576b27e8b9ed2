#pragma once

#include "core/async/worker_pool.h"
#include "core/config/settings.h"
#include "core/logging/log.h"
#include "core/s3/s3_client_config.h"
#include "features/uploader/data/temp_file_uploader.h"

#include <QStringView>

#include <memory>

namespace zorvek {

class AppDatabase;
class MultipartLedger;

// Puts a photo into the temporary storage bucket under "temp/prod/{fileName}": one PutObject up
// to partSize bytes, a multipart upload of partSize-byte parts (sent one at a time) above it,
// aborted when a part or the completion fails. Each photo gets its own S3Client, which makes each
// call (each part on its own) up to the settings' maxAttempts times when it fails for a passing
// reason; progress only moves when a part is in, so a retried part never sets it back. Every
// line goes to the log "S3UploadService", one per retry among them; neither the secret key nor a
// signature ever does.
//
// With a database, every multipart upload is recorded while it runs (MultipartLedger): after a
// crash, the next upload of the same unchanged photo of the tab continues it from its first
// missing part, and the tab's other recorded uploads are aborted (recoverTab).
//
// Files are read and part checksums taken on a worker thread of the service; request bodies are
// hashed and signed on two more, shared by every photo's client. Application-wide and stateless
// between calls but for the ledger. UI thread only.
class S3UploadService final : public TempFileUploader {
public:
    static constexpr QStringView bucket = u"zorvek-upload-temp";
    static constexpr QStringView region = u"ap-southeast-1";
    static constexpr QStringView keyPrefix = u"temp/prod/";
    // Larger photos go multipart; also the size of every part but the last.
    static constexpr qsizetype partSize = 5'242'880;

    // Without `database` nothing is recorded and nothing continued.
    explicit S3UploadService(Settings::S3 settings, AppDatabase* database = nullptr);
    ~S3UploadService() override;

    Task<QString> uploadTempFile(std::optional<QByteArray> bytes, QString fileName,
                                 std::optional<QString> filePath, UploadProgress progress,
                                 std::optional<UploadSource> source) override;

    // Once per tab and run (later calls wait for the first): continues nothing yet, but aborts
    // the tab's recorded uploads that no waiting photo can continue, and those of closed tabs.
    // Every upload with a source runs it first. Never fails.
    Task<void> recoverTab(QString tabId);

private:
    S3ClientConfig clientConfig();

    Settings::S3 m_settings;
    Log m_log{u"S3UploadService"};
    WorkerPool m_io;
    WorkerPool m_signing;
    std::shared_ptr<MultipartLedger> m_ledger;
};

} // namespace zorvek
