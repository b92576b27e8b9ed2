#pragma once

#include "core/async/task.h"
#include "core/s3/byte_slice.h"
#include "core/s3/s3_client_config.h"
#include "core/s3/s3_completed_part.h"
#include "core/s3/sigv4_signer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <utility>

class QNetworkAccessManager;

namespace zorvek {

// The S3 REST calls of a photo upload on one bucket, signed with SigV4 (the payload's real
// SHA-256 in x-amz-content-sha256; no chunked signing). Bodies go out whole with their
// Content-Length and nothing else: no content type, checksum, ACL or metadata.
//
// Every call completes with its result or fails with S3Error (service refusal, no answer,
// unusable answer). Nothing is retried here; only Qt's connection layer sends a request once
// more when its connection closes before any answer. The client logs nothing, so neither the
// secret key nor a signature can reach a log through it. UI thread only; the client must outlive
// its calls.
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

    Target target(const QString& key, const Query& query) const;
    Task<Answer> send(QString operation, QByteArray method, QString key, Query query,
                      QByteArray body);

    S3ClientConfig m_config;
    Sigv4Signer m_signer;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace zorvek
