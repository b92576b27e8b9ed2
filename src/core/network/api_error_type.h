#pragma once

#include <QString>

namespace zorvek {

// The class of a failed gateway call.
enum class ApiErrorType {
    client,  // failed here: a request that could not be made, an answer that could not be read
    network, // the server could not be reached or did not answer in time
    server,  // the server answered with a status outside 200 to 299
};

// "ApiErrorType.client", "ApiErrorType.network", "ApiErrorType.server".
QString apiErrorTypeName(ApiErrorType type);

} // namespace zorvek
