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

    S3Error(Kind kind, QString operation, QString detail, QString code = {},
            std::optional<int> httpStatus = std::nullopt);

    Kind kind() const noexcept { return m_kind; }
    const QString& operation() const noexcept { return m_operation; }
    // S3's error code ("NoSuchUpload"); empty when the answer named none.
    const QString& code() const noexcept { return m_code; }
    std::optional<int> httpStatus() const noexcept { return m_httpStatus; }

private:
    Kind m_kind;
    QString m_operation;
    QString m_code;
    std::optional<int> m_httpStatus;
};

} // namespace zorvek
