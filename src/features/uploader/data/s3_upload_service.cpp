/*
 * Implements S3UploadService. Each uploadTempFile call waits for its tab's recovery, reads the
 * file on the io worker when no bytes are given, and builds its own S3Client from clientConfig().
 * Buffers above partSize go to a MultipartUploadJob; smaller ones go as one PutObject, after
 * aborting any upload an earlier run left for that photo. The ledger exists only with a database,
 * and each upload holds its own shared_ptr to it. Retries are logged through the client's onRetry
 * hook as retryLine text. Failures are logged with the elapsed time, then rethrown.
 */
#include "features/uploader/data/s3_upload_service.h"

#include "core/s3/s3_client.h"
#include "core/utils/file_io.h"
#include "core/utils/general_error.h"
#include "features/uploader/data/multipart_ledger.h"
#include "features/uploader/data/multipart_upload_job.h"

#include <QElapsedTimer>

#include <memory>

namespace zorvek {

namespace {

using namespace Qt::StringLiterals;

// "retrying UploadPart 2: key=temp/prod/a.jpg attempt 2 of 3 in 57ms — InternalError (500): ..."
QString retryLine(const S3RetryNotice& notice) {
    // The part number is added only when the notice carries one, so other operations log their
    // name alone.
    const QString part =
        notice.partNumber ? u" "_s + QString::number(*notice.partNumber) : QString();
    return u"retrying %1%2: key=%3 attempt %4 of %5 in %6ms \u2014 %7"_s.arg(
        notice.operation, part, notice.key, QString::number(notice.attempt),
        QString::number(notice.maxAttempts), QString::number(notice.wait.count()), notice.reason);
}

} // namespace

S3UploadService::S3UploadService(Settings::S3 settings, AppDatabase* database)
    : m_settings(std::move(settings))
    , m_io(u"s3-upload-io"_s, 1)
    // Two, as many as the machine's cores that six uploads' hashing can keep busy at once.
    , m_signing(u"s3-signing"_s, 2) {
    if (database)
        m_ledger = std::make_shared<MultipartLedger>(
            *database, [this] { return std::make_unique<S3Client>(clientConfig()); }, m_io, m_log);
}

S3UploadService::~S3UploadService() = default;

S3ClientConfig S3UploadService::clientConfig() {
    // The retry callback gets its own copy of the log, not a reference through `this`.
    const Log log = m_log;
    return S3ClientConfig{
        .bucket = bucket.toString(),
        .region = region.toString(),
        .accessKeyId = m_settings.accessKeyId,
        .secretAccessKey = m_settings.secretAccessKey,
        .endpoint = m_settings.endpoint,
        .pathStyle = m_settings.usesPathStyle(),
        .retry = S3RetryPolicy(m_settings.maxAttempts),
        .onRetry = [log](const S3RetryNotice& notice) { log.info(retryLine(notice)); },
        .signingWorkers = &m_signing};
}

Task<void> S3UploadService::recoverTab(QString tabId) {
    // Without a database there is nothing to recover, and the call returns at once.
    if (!m_ledger)
        co_return;
    const std::shared_ptr<MultipartLedger> ledger = m_ledger;
    Task<void> recovering = ledger->recoverTab(std::move(tabId));
    co_await std::move(recovering);
}

Task<QString> S3UploadService::uploadTempFile(std::optional<QByteArray> bytes, QString fileName,
                                              std::optional<QString> filePath,
                                              UploadProgress progress,
                                              std::optional<UploadSource> source) {
    // Everything the upload needs from the service is copied first: the frame does not touch
    // the service after its first wait but through what it copied (the workers and the ledger
    // live as long as the service, which outlives its uploads).
    const Log log = m_log;
    const S3ClientConfig config = clientConfig();
    // Without a source nothing is recorded, continued or recovered for this photo.
    const std::shared_ptr<MultipartLedger> ledger = source ? m_ledger : nullptr;
    WorkerPool& io = m_io;
    if (fileName.isEmpty())
        throw GeneralError(u"A photo without a file name cannot be stored."_s);
    // For example, "a.jpg" becomes the key "temp/prod/a.jpg".
    const QString key = keyPrefix.toString() + fileName;

    if (ledger) {
        // Recovery has to finish before takeResumable, because recovery decides which recorded
        // uploads are kept for continuation.
        Task<void> recovering = ledger->recoverTab(source->tabId);
        co_await std::move(recovering);
    }

    const bool given = bytes.has_value();
    QByteArray data;
    if (given) {
        data = std::move(*bytes);
    } else {
        if (!filePath || filePath->isEmpty())
            throw GeneralError(u"No bytes and no file path were given for \"%1\"."_s.arg(fileName));
        Task<QByteArray> reading = io.run([path = *filePath] { return readWholeFile(path); });
        data = co_await std::move(reading);
    }

    const qsizetype size = data.size();
    // Exactly partSize bytes still go as one PutObject; 5,242,881 bytes go as two parts of
    // 5,242,880 and 1.
    const bool multipart = size > partSize;
    log.info(u"upload start: bucket=%1 key=%2 source=%3 size=%4 multipart=%5"_s.arg(
        bucket, key, given ? u"resized bytes"_s : u"original file"_s, QString::number(size),
        multipart ? u"true"_s : u"false"_s));

    QElapsedTimer stopwatch;
    stopwatch.start();
    // The client lives in this frame, and the job holds only a reference to it, so it outlives the
    // job's run.
    S3Client client(config);
    std::exception_ptr failure;
    try {
        if (multipart) {
            MultipartUploadJob job{.client = client,
                                   .key = key,
                                   .data = std::make_shared<const QByteArray>(std::move(data)),
                                   .partSize = partSize,
                                   .progress = progress,
                                   .log = log,
                                   .checksums = io,
                                   .ledger = ledger,
                                   .source = source,
                                   .previous =
                                       ledger ? ledger->takeResumable(*source, key) : std::nullopt};
            Task<void> uploading = job.run();
            co_await std::move(uploading);
        } else {
            // A photo that now goes in one piece has no use for what an earlier run left.
            if (const auto previous = ledger ? ledger->takeResumable(*source, key) : std::nullopt) {
                Task<bool> aborting =
                    ledger->abort(client, previous->objectKey, previous->uploadId);
                co_await std::move(aborting);
            }
            Task<void> putting = client.putObject(key, std::move(data));
            co_await std::move(putting);
            // A PutObject reports progress only once, at 1.0 after the bucket has accepted it.
            if (progress)
                progress(1.0);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        log.severe(u"upload FAILED: key=%1 after %2ms \u2014 %3"_s.arg(
            key, QString::number(stopwatch.elapsed()), errorTextForm(failure)));
        std::rethrow_exception(failure);
    }
    log.info(u"upload done: key=%1 in %2ms"_s.arg(key, QString::number(stopwatch.elapsed())));
    // The storage link is the key with a leading slash, for example "/temp/prod/a.jpg".
    co_return u"/"_s + key;
}

} // namespace zorvek
