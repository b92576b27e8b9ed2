#pragma once

#include "core/utils/general_error.h"

#include <QString>

#include <optional>

namespace zorvek {

// A failed S3 call. Its sentence names the operation and what went wrong:
//   service:   "S3 PutObject failed: SignatureDoesNotMatch (403): The request signature ..."
//   transport: "S3 UploadPart failed: no answer from the storage service (Connection closed)"
//   malformed: "S3 CreateMultipartUpload failed: the answer holds no UploadId"
// Its text form, like every user-facing failure, is "Exception: " followed by the sentence.
class S3Error : public GeneralError {
public:
    enum class Kind {
        service,   // S3 answered with an error (an <Error> document, or only a failing status)
        transport, // no answer: refused, cut off, timed out
        malformed, // an answer the operation cannot use
    };

    // What became of the connection of a transport failure; it decides whether the call may be
    // made again.
    enum class Connection {
        refused,  // nothing reached the service
        closed,   // closed or reset before the answer was complete
        timedOut, // nothing was sent or received for the transfer time-out
        failed,   // anything else: no such host, a TLS failure, ...
    };

    S3Error(Kind kind, QString operation, QString detail, QString code = {},
            std::optional<int> httpStatus = std::nullopt);
    static S3Error transport(QString operation, QString detail, Connection connection,
                             std::optional<int> httpStatus = std::nullopt);

    Kind kind() const noexcept { return m_kind; }
    const QString& operation() const noexcept { return m_operation; }
    // What went wrong, without the operation: "SlowDown (503): Please reduce your request rate."
    const QString& detail() const noexcept { return m_detail; }
    // S3's error code ("NoSuchUpload"); empty when the answer named none.
    const QString& code() const noexcept { return m_code; }
    std::optional<int> httpStatus() const noexcept { return m_httpStatus; }
    // Set for transport failures only.
    std::optional<Connection> connection() const noexcept { return m_connection; }

private:
    Kind m_kind;
    QString m_operation;
    QString m_detail;
    QString m_code;
    std::optional<int> m_httpStatus;
    std::optional<Connection> m_connection;
};

} // namespace zorvek
