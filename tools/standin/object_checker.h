#pragma once

#include "core/async/task.h"

#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <optional>

namespace zorvek::standin {

// Asks the bucket whether an object exists: HEAD {endpoint}/{bucket}/{key} straight on the
// local S3 server, which checks no signature. Without an endpoint nothing is asked and every
// object counts as present with size 0 (a stand-in started without a bucket).
class ObjectChecker {
public:
    struct Result {
        enum class Outcome { present, missing, unavailable };
        Outcome outcome = Outcome::unavailable;
        long long sizeBytes = 0;
        QString detail; // why the bucket could not answer
    };

    ObjectChecker(std::optional<QUrl> endpoint, QString bucket);

    Task<Result> check(const QString& key);
    const QString& bucket() const { return m_bucket; }

private:
    std::optional<QUrl> m_endpoint;
    QString m_bucket;
    QNetworkAccessManager m_network;
};

} // namespace zorvek::standin
