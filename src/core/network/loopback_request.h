#pragma once

#include "core/network/query_parameters.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>
#include <stdexcept>

namespace zorvek {

// One HTTP request as a loopback listener received it: the method, the decoded path and the
// parameters of the target's query followed by those of a form body
// (application/x-www-form-urlencoded), each decoded as a browser encodes a form.
struct LoopbackRequest {
    QByteArray method;
    QString path;
    QueryParameters parameters;
    // How many bytes of the connection's input the request took (head and body).
    qsizetype size = 0;

    // The first value given for `name`, or nothing.
    std::optional<QString> value(QStringView name) const;
    bool has(QStringView name) const { return value(name).has_value(); }
};

// Bytes that cannot be the start of an acceptable request. The text names the problem and never
// quotes the bytes (they may carry a code or a token).
class LoopbackRequestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest head (request line and headers) and form body a loopback listener reads.
inline constexpr qsizetype maxLoopbackHeadBytes = 16 * 1024;
inline constexpr qsizetype maxLoopbackBodyBytes = 64 * 1024;

// Reads one HTTP/1.0 or HTTP/1.1 request from the start of what a connection delivered so far.
// Nothing while the bytes are a plausible but unfinished request (wait for more); throws
// LoopbackRequestError when they cannot become one: a head or body past the limits, a request
// line that is not "METHOD /target HTTP/1.x", a malformed header, a chunked body, or a
// Content-Length that is not a number. Pure: no state, no I/O.
std::optional<LoopbackRequest> parseLoopbackRequest(QByteArrayView bytes);

} // namespace zorvek
