#include "core/s3/s3_error.h"

namespace zorvek {

S3Error::S3Error(Kind kind, QString operation, QString detail, QString code,
                 std::optional<int> httpStatus)
    : GeneralError(QStringLiteral("S3 %1 failed: %2").arg(operation, detail))
    , m_kind(kind)
    , m_operation(std::move(operation))
    , m_code(std::move(code))
    , m_httpStatus(httpStatus) {}

} // namespace zorvek
