// Any bytes as what a browser sent the sign-in listener. Reading ends in a request, in "not
// complete yet" or in LoopbackRequestError. A request took between one byte and all of the input,
// and those bytes alone read as the same request. A request's path and parameters written as a
// browser writes them (percent-encoded, into the query) read back the same.
#include "core/network/loopback_request.h"
#include "fuzz_checks.h"

#include <QUrl>

#include <cstddef>
#include <cstdint>

using namespace zorvek;

namespace {

std::optional<LoopbackRequest> parse(QByteArrayView bytes, const char* what) {
    std::optional<LoopbackRequest> request;
    if (!fuzz::returnsOrRaises<LoopbackRequestError>(
            what, [&] { request = parseLoopbackRequest(bytes); }))
        return std::nullopt;
    return request;
}

bool same(const LoopbackRequest& a, const LoopbackRequest& b) {
    return a.method == b.method && a.path == b.path && a.parameters == b.parameters;
}

QByteArray written(const LoopbackRequest& request) {
    QByteArray query;
    for (const auto& [name, value] : request.parameters) {
        if (!query.isEmpty())
            query += '&';
        query += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    QByteArray target = QUrl::toPercentEncoding(request.path, "/");
    if (!query.isEmpty())
        target += '?' + query;
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    const std::optional<LoopbackRequest> request = parse(bytes, "parseLoopbackRequest");
    if (!request)
        return 0;
    fuzz::check(request->size > 0 && request->size <= bytes.size(),
                "a request took more bytes than it was given or none");
    const std::optional<LoopbackRequest> alone =
        parse(bytes.first(request->size), "parseLoopbackRequest (its own bytes)");
    fuzz::check(alone && same(*alone, *request) && alone->size == request->size,
                "a request's own bytes read as another request");
    if (request->path.isEmpty() || !request->path.startsWith(u'/'))
        return 0;
    const QByteArray text = written(*request);
    if (text.size() > maxLoopbackHeadBytes) // a form body's parameters may not fit a query
        return 0;
    const std::optional<LoopbackRequest> again = parse(text, "parseLoopbackRequest (again)");
    fuzz::check(again && again->path == request->path && again->parameters == request->parameters,
                "a written request reads back as another", QString::fromLatin1(text));
    return 0;
}
