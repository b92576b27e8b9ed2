#pragma once

#include "core/s3/s3_retry_notice.h"
#include "core/s3/s3_retry_policy.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace zorvek {

class WorkerPool;

// Where an S3Client sends its calls, how it signs them and how it makes failed ones again.
//
// Without an endpoint the bucket is addressed at AWS's regional endpoint, by virtual host
// (https://{bucket}.s3.{region}.amazonaws.com/{key}) or, with pathStyle, by path
// (https://s3.{region}.amazonaws.com/{bucket}/{key}). With an endpoint (a local S3 server) the
// address is {endpoint}/{bucket}/{key} with pathStyle, or the bucket as a sub-domain of the
// endpoint's host without.
struct S3ClientConfig {
    QString bucket;
    QString region;
    QString accessKeyId;
    QString secretAccessKey;
    std::optional<QUrl> endpoint;
    bool pathStyle = false;
    // A call that sends and receives nothing for this long fails.
    std::chrono::milliseconds transferTimeout{std::chrono::seconds(60)};
    S3RetryPolicy retry;
    // Told before each wait for another attempt; may be empty.
    std::function<void(const S3RetryNotice&)> onRetry;
    // Where request bodies are hashed and requests signed, off the calling thread; the pool must
    // outlive the client's calls. Without one the client starts a worker thread of its own.
    WorkerPool* signingWorkers = nullptr;
    // The moment each attempt is signed at.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
};

} // namespace zorvek
