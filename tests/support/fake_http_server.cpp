/*
 * A fake HTTP/1.1 server on the loopback interface, listening on a port the system picks. Each new
 * connection gets its own byte buffer; onReadable appends incoming data and parses every complete
 * request in it, records it, asks the current handler for a FakeResponse, and answer writes it at
 * once or after the response's delay. A response can also stay silent or drop the connection. The
 * destructor cuts every socket off from its handlers before closing the server, and closedPort
 * finds a loopback port with no listener.
 */
#include "support/fake_http_server.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace zorvek::test {

namespace {

// Only the reason text depends on this; an unlisted status still goes out with its number followed
// by "Status".
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

nlohmann::json RecordedRequest::jsonBody() const {
    // No callback and exceptions off: invalid JSON gives nlohmann's discarded value instead of
    // throwing, so tests can check it.
    return nlohmann::json::parse(body.cbegin(), body.cend(), nullptr, false);
}

FakeHttpServer::FakeHttpServer()
    : m_handler([](const RecordedRequest&) { return FakeResponse::json(200, {}); }) {
    // One newConnection signal can stand for several waiting sockets, so the queue is drained.
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [this, socket] { onReadable(socket); });
            // The socket is the context of both lambdas, so they end with it; its buffer is
            // removed before deleteLater.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                m_buffers.remove(socket);
                socket->deleteLater();
            });
        }
    });
    // Port 0 is implied, so the system chooses; baseUrl reads the chosen port back.
    m_server.listen(QHostAddress::LocalHost);
}

FakeHttpServer::~FakeHttpServer() {
    // The sockets go with the server, after the members they report to.
    for (QTcpSocket* socket : m_server.findChildren<QTcpSocket*>()) {
        // Disconnecting first keeps abort() from calling the handlers, which would reach members
        // already destroyed.
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        socket->abort();
    }
    m_server.close();
}

void FakeHttpServer::respondWith(FakeResponse response) {
    // The response is copied into the handler, so each request gets the same one.
    m_handler = [response](const RecordedRequest&) { return response; };
}

QUrl FakeHttpServer::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

QUrl FakeHttpServer::url(const QString& path) const {
    return QUrl(baseUrl().toString() + path);
}

// Exact match on the decoded path without its query, in arrival order.
QList<RecordedRequest> FakeHttpServer::requestsTo(const QString& path) const {
    QList<RecordedRequest> matching;
    for (const RecordedRequest& request : m_requests) {
        if (request.path == path)
            matching << request;
    }
    return matching;
}

void FakeHttpServer::onReadable(QTcpSocket* socket) {
    // A request can arrive over several reads, so bytes collect per socket until it is complete.
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    // One read can hold several requests on a keep-alive connection; the loop handles each in
    // turn.
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        // Splitting on '\n' leaves '\r' at line ends, which trimmed() removes below.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        RecordedRequest request;
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        // Without a method and a target the bytes are left in the buffer and nothing is recorded.
        if (requestLine.size() < 2)
            return;
        request.method = requestLine[0];
        const QUrl target(QString::fromLatin1(requestLine[1]));
        request.path = target.path(QUrl::FullyDecoded);
        request.rawQuery = target.query(QUrl::FullyEncoded).toLatin1();
        for (const auto& [name, value] : QUrlQuery(target).queryItems(QUrl::FullyDecoded))
            request.query.append({name, value});
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            // colon > 0 skips lines with no name; names are lower-cased so hasHeader and header
            // can match any case.
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // Example: headers ending at offset 100 with a length of 20 need 100 + 4 + 20 = 124 bytes
        // before the body is complete.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        // Removing the consumed bytes lets the next pass start at the following request.
        buffer.remove(0, headerEnd + 4 + length);
        // Recorded before the handler runs, so silent and dropped requests appear in requests()
        // too.
        m_requests.append(request);

        const FakeResponse response = m_handler(request);
        if (response.delay.count() > 0) {
            // With the socket as context, Qt drops the timer if the socket is gone before the
            // delay ends.
            QTimer::singleShot(response.delay, socket,
                               [this, socket, response] { answer(socket, response); });
        } else {
            answer(socket, response);
        }
    }
}

void FakeHttpServer::answer(QTcpSocket* socket, const FakeResponse& response) {
    switch (response.action) {
    // Nothing is written, so the client waits until its own timeout.
    case FakeResponse::Action::silent:
        return;
    case FakeResponse::Action::drop:
        // The abort ends the connection at once; the disconnected handler then removes the buffer
        // and deletes the socket.
        socket->abort();
        return;
    case FakeResponse::Action::respond:
        break;
    }
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                       reasonPhrase(response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        reply += "Content-Type: " + response.contentType + "\r\n";
    // Content-Length is always sent, so the client knows where the body ends and can reuse the
    // connection, which the parsing loop supports.
    reply += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    reply += "Connection: keep-alive\r\n\r\n";
    reply += response.body;
    socket->write(reply);
}

// The port is bound and then released, so at return nothing of this process listens on it.
quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace zorvek::test
