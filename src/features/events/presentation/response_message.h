#pragma once

#include "core/network/api_response.h"

#include <QString>

namespace zorvek {

// What a dialog tells the user about a failed call: the response's own message, or `fallback`
// when it brings none (or an empty one).
template <typename T>
QString responseMessage(const ApiResponse<T>& response, const QString& fallback) {
    const QString message = response.errorMessage.value_or(QString());
    return message.isEmpty() ? fallback : message;
}

} // namespace zorvek
