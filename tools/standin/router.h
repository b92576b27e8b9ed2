#pragma once

#include "core/async/task.h"
#include "http_request.h"
#include "http_response.h"

#include <QHash>
#include <QString>

#include <functional>
#include <vector>

namespace zorvek::standin {

// Path parameters of a matched route: "{eventId}" in the pattern gives params["eventId"].
using RouteParams = QHash<QString, QString>;

// A handler may suspend (the media link waits for the bucket). It receives references that
// stay valid until its task ends: the server owns the request and dispatch() the parameters.
using RouteHandler = std::function<Task<HttpResponse>(const HttpRequest&, const RouteParams&)>;

// A handler's answer that needs no waiting, as a finished task.
Task<HttpResponse> readyResponse(HttpResponse response);

// Routes by method and path pattern. A pattern is a list of segments, each literal or
// "{name}" for exactly one segment. One trailing slash of a request path is ignored.
class Router {
public:
    void add(QByteArray method, const QString& pattern, RouteHandler handler);

    // The matching handler's answer; 404 for an unknown path, 405 for a known path with another
    // method. A handler that throws answers 500 with its message.
    Task<HttpResponse> dispatch(const HttpRequest& request) const;

private:
    struct Route {
        QByteArray method;
        QStringList segments;
        RouteHandler handler;
    };
    static bool matches(const Route& route, const QStringList& segments, RouteParams* params);

    std::vector<Route> m_routes;
};

} // namespace zorvek::standin
