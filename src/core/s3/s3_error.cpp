/*
 * Builds S3Error values. The constructor writes the sentence from the operation and the detail and
 * keeps each part. transport() also records what became of the connection.
 */
#include "core/s3/s3_error.h"

namespace zorvek {

S3Error::S3Error(Kind kind, QString operation, QString detail, QString code,
                 std::optional<int> httpStatus)
    : GeneralError(QStringLiteral("S3 %1 failed: %2").arg(operation, detail))
    , m_kind(kind)
    , m_operation(std::move(operation))
    , m_detail(std::move(detail))
    , m_code(std::move(code))
    , m_httpStatus(httpStatus) {}

S3Error S3Error::transport(QString operation, QString detail, Connection connection,
                           std::optional<int> httpStatus) {
    S3Error error(Kind::transport, std::move(operation), std::move(detail), QString(), httpStatus);
    // Only this factory sets the connection, so service and malformed errors report none.
    error.m_connection = connection;
    return error;
}

} // namespace zorvek
