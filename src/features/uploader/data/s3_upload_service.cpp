#include "features/uploader/data/s3_upload_service.h"

#include "core/s3/s3_client.h"
#include "core/utils/file_io.h"
#include "core/utils/general_error.h"

#include <QElapsedTimer>

#include <algorithm>
#include <memory>

namespace zorvek {

namespace {

using namespace Qt::StringLiterals;

S3ClientConfig clientConfig(const Settings::S3& settings) {
    return S3ClientConfig{.bucket = S3UploadService::bucket.toString(),
                          .region = S3UploadService::region.toString(),
                          .accessKeyId = settings.accessKeyId,
                          .secretAccessKey = settings.secretAccessKey,
                          .endpoint = settings.endpoint,
                          .pathStyle = settings.usesPathStyle(),
                          .retry = S3RetryPolicy(settings.maxAttempts)};
}

// "retrying UploadPart 2: key=temp/prod/a.jpg attempt 2 of 3 in 57ms — InternalError (500): ..."
QString retryLine(const S3RetryNotice& notice) {
    const QString part =
        notice.partNumber ? u" "_s + QString::number(*notice.partNumber) : QString();
    return u"retrying %1%2: key=%3 attempt %4 of %5 in %6ms \u2014 %7"_s.arg(
        notice.operation, part, notice.key, QString::number(notice.attempt),
        QString::number(notice.maxAttempts), QString::number(notice.wait.count()), notice.reason);
}

// Parts go one after the other, each a view of the same bytes. A failed part or completion
// aborts the upload (best effort: the abort's own failure is dropped) and the first failure is
// what the caller sees. A failed CreateMultipartUpload leaves nothing to abort.
Task<void> uploadMultipart(S3Client& client, QString key, std::shared_ptr<const QByteArray> data,
                           UploadProgress progress, Log log) {
    Task<QString> creating = client.createMultipartUpload(key);
    const QString uploadId = co_await std::move(creating);

    std::exception_ptr failure;
    try {
        const qsizetype size = data->size();
        QList<S3CompletedPart> parts;
        qsizetype sent = 0;
        qint64 lastLogged = -1;
        for (int partNumber = 1; sent < size; ++partNumber) {
            const qsizetype length = std::min(S3UploadService::partSize, size - sent);
            Task<QString> uploading =
                client.uploadPart(key, uploadId, partNumber, ByteSlice(data, sent, length));
            const QString etag = co_await std::move(uploading);
            parts.append(S3CompletedPart{.partNumber = partNumber, .etag = etag});
            sent += length;
            if (progress)
                progress(static_cast<double>(sent) / static_cast<double>(size));
            const qint64 percent = sent * 100 / size;
            if (percent >= lastLogged + 25) {
                log.info(u"upload progress: key=%1 %2% (%3/%4 bytes)"_s.arg(
                    key, QString::number(percent), QString::number(sent), QString::number(size)));
                lastLogged = percent;
            }
        }
        Task<void> completing = client.completeMultipartUpload(key, uploadId, std::move(parts));
        co_await std::move(completing);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        Task<void> aborting = client.abortMultipartUpload(key, uploadId);
        co_await std::move(aborting);
    } catch (...) {
        // Best effort: the part's or the completion's failure is the one that matters.
    }
    std::rethrow_exception(failure);
}

} // namespace

S3UploadService::S3UploadService(Settings::S3 settings)
    : m_settings(std::move(settings))
    , m_io(u"s3-upload-io"_s, 1) {}

Task<QByteArray> S3UploadService::readFile(const QString& path) {
    return m_io.run([path] { return readWholeFile(path); });
}

Task<QString> S3UploadService::uploadTempFile(std::optional<QByteArray> bytes, QString fileName,
                                              std::optional<QString> filePath,
                                              UploadProgress progress) {
    // Everything the upload needs from the service is copied first: the frame does not touch
    // the service after its first wait.
    const Log log = m_log;
    S3ClientConfig config = clientConfig(m_settings);
    config.onRetry = [log](const S3RetryNotice& notice) { log.info(retryLine(notice)); };
    if (fileName.isEmpty())
        throw GeneralError(u"A photo without a file name cannot be stored."_s);
    const QString key = keyPrefix.toString() + fileName;

    const bool given = bytes.has_value();
    QByteArray data;
    if (given) {
        data = std::move(*bytes);
    } else {
        if (!filePath || filePath->isEmpty())
            throw GeneralError(u"No bytes and no file path were given for \"%1\"."_s.arg(fileName));
        Task<QByteArray> reading = readFile(*filePath);
        data = co_await std::move(reading);
    }

    const qsizetype size = data.size();
    const bool multipart = size > partSize;
    log.info(u"upload start: bucket=%1 key=%2 source=%3 size=%4 multipart=%5"_s.arg(
        bucket, key, given ? u"resized bytes"_s : u"original file"_s, QString::number(size),
        multipart ? u"true"_s : u"false"_s));

    QElapsedTimer stopwatch;
    stopwatch.start();
    S3Client client(config);
    std::exception_ptr failure;
    try {
        if (multipart) {
            Task<void> uploading = uploadMultipart(
                client, key, std::make_shared<const QByteArray>(std::move(data)), progress, log);
            co_await std::move(uploading);
        } else {
            Task<void> putting = client.putObject(key, std::move(data));
            co_await std::move(putting);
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
    co_return u"/"_s + key;
}

} // namespace zorvek
