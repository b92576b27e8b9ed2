/*
 * Answers each HTTP request by copying it into an HttpRequest and starting a detached serve
 * coroutine for it, so the server's own request object is not needed after handleRequest returns.
 * serve first offers any request outside /admin to the fault injector, which can delay it, drop
 * the connection, send a canned answer, slow the body, or drop the connection after the router has
 * done its work. Otherwise the router's answer is written through writeResponse. Each outcome is
 * logged as method, encoded path, outcome and elapsed milliseconds.
 */
#include "http_service.h"

#include "core/async/timer_awaiter.h"
#include "core/logging/log.h"
#include "response_writer.h"

#include <QElapsedTimer>
#include <QHttpServerRequest>
#include <QMetaEnum>
#include <QUrl>

namespace zorvek::standin {

namespace {

const Log& serverLog() {
    static const Log log(u"Standin");
    return log;
}

// The Qt enum key, upper-cased: Get becomes "GET".
QByteArray methodName(QHttpServerRequest::Method method) {
    const QMetaEnum names = QMetaEnum::fromType<QHttpServerRequest::Method>();
    return QByteArray(names.valueToKey(static_cast<int>(method))).toUpper();
}

HttpRequest copyRequest(const QHttpServerRequest& request, const QTcpSocket& socket) {
    HttpRequest copy;
    copy.method = methodName(request.method());
    const QUrl url = request.url();
    copy.path = url.path(QUrl::FullyEncoded);
    // An empty path is logged and matched against fault rules as "/".
    if (copy.path.isEmpty())
        copy.path = QStringLiteral("/");
    // The encoded path is split before each segment is decoded, so "a%2Fb" stays one segment.
    for (const QString& segment : copy.path.split(u'/', Qt::SkipEmptyParts))
        copy.pathSegments << QString::fromUtf8(QByteArray::fromPercentEncoding(segment.toUtf8()));
    // A trailing slash adds an empty last segment: "/events/" gives ["events", ""], while "/"
    // gives no segments.
    if (copy.path.endsWith(u'/') && copy.path.size() > 1)
        copy.pathSegments << QString();
    copy.query = parseFormFields(url.query(QUrl::FullyEncoded).toUtf8());
    copy.headers = request.headers();
    copy.body = request.body();
    // The origin comes from the Host header, or from the socket's local address and port when the
    // request has none.
    QByteArray host = copy.header("Host");
    if (host.isEmpty())
        host = socket.localAddress().toString().toUtf8() + ':' +
               QByteArray::number(socket.localPort());
    copy.origin = QStringLiteral("http://") + QString::fromUtf8(host);
    return copy;
}

} // namespace

HttpService::HttpService(const Router& router, FaultInjector& faults, QObject* parent)
    : QAbstractHttpServer(parent)
    , m_router(router)
    , m_faults(faults) {}

bool HttpService::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    // The QPointer becomes null if the socket is destroyed while serve is suspended, which serve
    // checks before aborting. Returning true claims every request.
    serve(QPointer<QTcpSocket>(socket), copyRequest(request, *socket)).detach();
    return true;
}

void HttpService::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    // handleRequest() takes every request; this only runs if Qt decides otherwise.
    writeResponse(QPointer<QTcpSocket>(socket),
                  HttpResponse::error(404, QStringLiteral("Route not found")),
                  request.value("connection").compare("close", Qt::CaseInsensitive) == 0, {})
        .detach();
}

Task<void> HttpService::serve(QPointer<QTcpSocket> socket, HttpRequest request) {
    QElapsedTimer clock;
    clock.start();
    // Sent on to writeResponse so that the connection is closed after the answer when the client
    // asked for that.
    const bool closeAfter = request.header("Connection").compare("close", Qt::CaseInsensitive) == 0;
    const auto logLine = [&](const QString& outcome) {
        // The path only: queries carry authorization codes and tokens.
        serverLog().info(QStringLiteral("%1 %2 %3 %4ms")
                             .arg(QString::fromLatin1(request.method), request.path, outcome)
                             .arg(clock.elapsed()));
    };

    BodyPacing pacing;
    std::optional<int> dropAfterHandling; // the id of the fault that asks for it
    // The admin interface is never faulted: it is how faults are cleared.
    const bool adminCall = request.path == u"/admin" || request.path.startsWith(u"/admin/");
    // The fault's delay comes before its kind is acted on, so a delay fault only waits and then
    // goes on to the router.
    if (std::optional<FaultRule> fault =
            adminCall ? std::nullopt : m_faults.take(request.method, request.path)) {
        if (fault->delayMs > 0)
            co_await delay(fault->delayMs);
        switch (fault->kind) {
        // Aborts with no answer at all; the router is never called.
        case FaultRule::Kind::drop:
            if (socket)
                socket->abort();
            logLine(QStringLiteral("dropped (fault %1)").arg(fault->id));
            co_return;
        case FaultRule::Kind::status:
        // The fault's status, body and content type are sent as given, and the router is not
        // asked.
        case FaultRule::Kind::malformed: {
            HttpResponse response =
                HttpResponse::text(fault->status, fault->body, fault->contentType);
            Task<void> writing = writeResponse(socket, std::move(response), closeAfter, {});
            co_await std::move(writing);
            logLine(QStringLiteral("%1 (fault %2)").arg(fault->status).arg(fault->id));
            co_return;
        }
        case FaultRule::Kind::slowBody:
            // Kept until the router's answer is written, so the body then goes out in chunks of
            // chunkBytes with intervalMs between them.
            pacing = {.chunkBytes = fault->chunkBytes, .intervalMs = fault->intervalMs};
            break;
        case FaultRule::Kind::dropAfterHandling:
            dropAfterHandling = fault->id;
            break;
        case FaultRule::Kind::delay:
            break;
        }
    }

    // Tasks are made first and then awaited: g++ 12 destroys temporaries of a co_await
    // expression twice.
    Task<HttpResponse> handling = m_router.dispatch(request);
    HttpResponse response = co_await std::move(handling);
    // The status is saved before the response is moved into writeResponse, so the log line can
    // still report it.
    const int status = response.status;
    if (dropAfterHandling) {
        // What a client sees when the service did its work and the connection died before the
        // answer got back: it cannot tell this from a request that never arrived.
        if (socket)
            socket->abort();
        logLine(QStringLiteral("%1, then dropped (fault %2)").arg(status).arg(*dropAfterHandling));
        co_return;
    }
    // Pacing is still the default here unless a slowBody fault set it.
    Task<void> writing = writeResponse(socket, std::move(response), closeAfter, pacing);
    co_await std::move(writing);
    logLine(QString::number(status));
}

} // namespace zorvek::standin
