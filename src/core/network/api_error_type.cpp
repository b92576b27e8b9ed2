/*
 * Maps each error class to a fixed name; `server` breaks out of the switch so it shares the final
 * return with any value outside the listed enumerators.
 */
#include "core/network/api_error_type.h"

namespace zorvek {

QString apiErrorTypeName(ApiErrorType type) {
    switch (type) {
    case ApiErrorType::client:
        return QStringLiteral("ApiErrorType.client");
    case ApiErrorType::network:
        return QStringLiteral("ApiErrorType.network");
    case ApiErrorType::server:
        break;
    }
    return QStringLiteral("ApiErrorType.server");
}

} // namespace zorvek
