/*
 * Matches the segments of a request path against registered patterns, where a {name} segment
 * captures a value, and runs the first route in registration order whose path and method both fit.
 * A path that fits only routes with other methods gets 405, a path that fits nothing gets 404, and
 * an exception thrown by a handler becomes a 500 carrying its message.
 */
#include "router.h"

#include <exception>

namespace zorvek::standin {

// Turns an already finished response into a Task so it can be returned wherever a Task is
// expected.
Task<HttpResponse> readyResponse(HttpResponse response) {
    co_return response;
}

void Router::add(QByteArray method, const QString& pattern, RouteHandler handler) {
    // Empty parts are dropped, so "/albums//{id}/" is stored as two segments.
    m_routes.push_back(
        {std::move(method), pattern.split(u'/', Qt::SkipEmptyParts), std::move(handler)});
}

bool Router::matches(const Route& route, const QStringList& segments, RouteParams* params) {
    if (route.segments.size() != segments.size())
        return false;
    RouteParams found;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString& expected = route.segments[i];
        // A "{id}" segment matches any non-empty value and stores it under "id". For example,
        // /albums/{id} against /albums/42 gives id=42.
        if (expected.startsWith(u'{') && expected.endsWith(u'}')) {
            if (segments[i].isEmpty())
                return false;
            found.insert(expected.sliced(1, expected.size() - 2), segments[i]);
        } else if (expected != segments[i]) {
            return false;
        }
    }
    *params = std::move(found);
    return true;
}

Task<HttpResponse> Router::dispatch(const HttpRequest& request) const {
    QStringList segments = request.pathSegments;
    // A trailing empty segment, such as a trailing slash leaves, is removed so that "/albums/"
    // matches the same route as "/albums".
    if (!segments.isEmpty() && segments.last().isEmpty())
        segments.removeLast();

    const Route* match = nullptr;
    bool pathKnown = false;
    RouteParams params;
    for (const Route& route : m_routes) {
        RouteParams candidate;
        if (!matches(route, segments, &candidate))
            continue;
        // The path is recorded as known before the method is compared, which is how a wrong method
        // gets 405 instead of 404.
        pathKnown = true;
        if (route.method == request.method) {
            match = &route;
            params = std::move(candidate);
            break;
        }
    }
    if (!match) {
        if (pathKnown)
            co_return HttpResponse::error(405, QStringLiteral("Method not allowed"));
        co_return HttpResponse::error(404, QStringLiteral("Route not found"));
    }
    try {
        // Made first, then awaited: g++ 12 destroys temporaries of a co_await expression twice.
        Task<HttpResponse> handling = match->handler(request, params);
        co_return co_await std::move(handling);
    } catch (const std::exception& error) {
        co_return HttpResponse::error(
            500, QStringLiteral("Internal error: %1").arg(QString::fromUtf8(error.what())));
    }
}

} // namespace zorvek::standin
