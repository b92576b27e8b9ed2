#pragma once

#include "core/network/http_client.h"
#include "support/local_stack.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace zorvek::test {

// The admin interface of the local stack's S3 front (tools/stack/lib/s3/s3-front.mjs): its
// journal of S3 calls, its injected faults and its unfinished multipart uploads. Every call
// waits for its answer and throws std::runtime_error when the front refuses it.
class S3FrontAdmin {
public:
    explicit S3FrontAdmin(const LocalStack& stack);

    // The S3 calls on keys starting with `keyPrefix`, oldest first: each with "operation",
    // "partNumber", "bytes", "status", ...
    nlohmann::json requests(const QString& keyPrefix);
    // The operation names of those calls, with the part number after UploadPart ("UploadPart 2").
    QStringList operations(const QString& keyPrefix);
    // The unfinished multipart uploads of keys starting with `keyPrefix`.
    nlohmann::json uploads(const QString& keyPrefix);
    // Adds a fault rule; it stays until clearFaults() with a prefix of its key.
    void addFault(const nlohmann::json& fault);
    void clearFaults(const QString& keyPrefix);

private:
    nlohmann::json call(const QByteArray& method, const QString& route,
                        const nlohmann::json& body = nullptr);

    QString m_adminUrl;
    QByteArray m_token;
    HttpClient m_client;
};

} // namespace zorvek::test
