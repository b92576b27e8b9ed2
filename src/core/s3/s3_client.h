#pragma once

#include "core/async/task.h"
#include "core/s3/byte_slice.h"
#include "core/s3/s3_client_config.h"
#include "core/s3/s3_completed_part.h"
#include "core/s3/s3_error.h"
#include "core/s3/s3_listed_part.h"
#include "core/s3/s3_listed_upload.h"
#include "core/s3/sigv4_signer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace zorvek {

// The S3 REST calls of a photo upload on one bucket, signed with SigV4 (the payload's real
// SHA-256 in x-amz-content-sha256; no chunked signing). Bodies go out whole with their
// Content-Length and nothing else: no content type, checksum, ACL or metadata.
//
// The body's SHA-256 and the signature are computed on a worker (the configuration's signing
// workers, or one of the client's own): the calling thread only starts requests and receives
// their answers, however large the body.
//
// Every call completes with its result or fails with S3Error (service refusal, no answer,
// unusable answer). A call that fails for a passing reason is made again, as the configuration's
// S3RetryPolicy says, each attempt signed afresh (a signature is refused once it is 15 minutes
// old) and announced to the configuration's onRetry first; the error of the last attempt is the
// one the caller gets. Qt itself may send a PUT once more when its connection closes before any
// answer; a POST goes out with a body Qt cannot rewind, so only the policy ever repeats one. The
// client logs nothing, so neither the secret key nor a signature can reach a log through it.
// UI thread only; the client must outlive its calls.
class S3Client {
public:
    using Query = QList<std::pair<QString, QString>>;

    explicit S3Client(S3ClientConfig config);
    ~S3Client();
    S3Client(const S3Client&) = delete;
    S3Client& operator=(const S3Client&) = delete;

    Task<void> putObject(QString key, QByteArray body);
    // The upload id; an answer without one is an error.
    Task<QString> createMultipartUpload(QString key);
    // The part's ETag, quotes included.
    Task<QString> uploadPart(QString key, QString uploadId, int partNumber, ByteSlice body);
    // `parts` in part order.
    Task<void> completeMultipartUpload(QString key, QString uploadId, QList<S3CompletedPart> parts);
    Task<void> abortMultipartUpload(QString key, QString uploadId);
    // Every part the unfinished upload holds, in part order, read page by page. NoSuchUpload (an
    // S3Error of kind service) when the upload was completed, aborted or never made for `key`.
    Task<QList<S3ListedPart>> listParts(QString key, QString uploadId);
    // Every unfinished upload of the bucket whose key starts with `prefix` (not empty), read page
    // by page, in the order the bucket lists them.
    Task<QList<S3ListedUpload>> listMultipartUploads(QString prefix);
    Task<QByteArray> getObject(QString key);

    // The full address of a call on `key`, encoded as it goes out.
    QUrl address(const QString& key, const Query& query = {}) const;

private:
    struct Answer {
        int status = 0;
        QByteArray body;
        QByteArray etag;
    };
    struct Target {
        QByteArray host; // as the Host header carries it
        QString path;    // decoded; what the signature covers
        QUrl url;
    };

    // One S3 call as it is sent at each attempt. `check` looks at a successful answer and may
    // throw S3Error for it, which counts as a failed attempt like any other.
    struct Call {
        QString operation;
        QByteArray method;
        QString key;
        Query query;
        QByteArray body;
        std::optional<int> partNumber;
        // The body's SHA-256 in hex, computed with the first attempt's signature.
        QByteArray payloadHash;
        std::function<void(const Answer&)> check;
        // A call on the bucket itself, not on an object: it has no key.
        bool onBucket = false;
    };

    Target target(const QString& key, const Query& query) const;
    Task<Answer> send(Call call);
    Task<Answer> attempt(Call& call);
    QNetworkReply* start(const QNetworkRequest& request, const Call& call);
    S3Error transportFailure(const QString& operation, const QNetworkReply& reply,
                             int status) const;
    void announceRetry(const Call& call, int attempt, std::chrono::milliseconds wait,
                       const S3Error& failure) const;

    S3ClientConfig m_config;
    // Shared with the signing jobs, which may still hold it when a call has given up waiting.
    std::shared_ptr<const Sigv4Signer> m_signer;
    std::unique_ptr<WorkerPool> m_ownWorkers;
    WorkerPool* m_workers;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace zorvek
