#pragma once

#include "core/network/http_response.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace zorvek {

// The error code of a failed Firebase Authentication call: the text at error.message of a JSON
// body, or nothing.
std::optional<QString> firebaseErrorCode(const QByteArray& body);

// The sentence the user sees for a failed Firebase call. The code is matched whole ("X : more"
// does not match "X"); without a known code, a failure to connect reads as no connection and
// anything else as a general failure. Writes the code to the console.
QString normalizeFirebaseError(const HttpResponse& failure);

// "<kind>: <message>" of a transport failure, for console lines. Never holds the request body.
QString describeHttpFailure(const HttpResponse& failure);

} // namespace zorvek
