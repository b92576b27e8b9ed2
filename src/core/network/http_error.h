#pragma once

#include "core/network/http_response.h"

#include <stdexcept>
#include <string>

namespace zorvek {

// A failed HTTP exchange passed on as an exception, for callers that do not turn failures into
// envelopes. Its text is "<kind> [<status>]: <transport message>".
class HttpError : public std::runtime_error {
public:
    HttpError(const std::string& what, HttpResponse response)
        : std::runtime_error(what)
        , m_response(std::move(response)) {}

    const HttpResponse& response() const noexcept { return m_response; }

private:
    HttpResponse m_response;
};

} // namespace zorvek
