/*
 * Minimal HTTP server on localhost that stands in for a storage bucket. newConnection wires each
 * socket to serve(), which parses one header block, records the request, and answers with a fixed
 * status line. The answer is then followed by closing the connection. Stored object sizes and the
 * failure status are shared state that tests set between requests.
 */
#include "fake_bucket.h"

#include <QTcpSocket>

namespace zorvek::test {

// Case-insensitive search; the first match wins, and an absent header yields an empty array.
QByteArray FakeBucket::Request::header(QByteArrayView name) const {
    for (const auto& [headerName, value] : headers) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

FakeBucket::FakeBucket() {
    // Port 0 lets the system pick a free port, which url() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // Drains every pending connection; each socket deletes itself on disconnect.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString FakeBucket::url() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void FakeBucket::serve(QTcpSocket* socket) {
    // Requests here have no body: answer once the headers are complete.
    const QByteArray pending = socket->peek(socket->bytesAvailable());
    const qsizetype end = pending.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    // "HEAD /b/k HTTP/1.1\r\nHost: x\r\n\r\n" splits into "HEAD /b/k HTTP/1.1\r", "Host: x\r",
    // "\r" and "". Trimming and the colon check drop the last two.
    const QList<QByteArray> lines = socket->read(end + 4).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    // value() yields empty arrays when the request line has fewer parts.
    Request request{.method = requestLine.value(0), .path = requestLine.value(1)};
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.first(colon).trimmed(), line.sliced(colon + 1).trimmed()});
    }
    // Requests are recorded before answering, even when failWith is set.
    m_requests.append(request);

    QByteArray answer;
    // failWith takes precedence. Any non-HEAD request, even for a stored object, falls through to
    // 404.
    if (m_failWith != 0) {
        answer = "HTTP/1.1 " + QByteArray::number(m_failWith) + " Failure\r\nContent-Length: 0\r\n";
    } else if (request.method == "HEAD" && m_objects.contains(request.path)) {
        answer = "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                 QByteArray::number(m_objects.value(request.path)) + "\r\n";
    } else {
        answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n";
    }
    // Closing after each answer means every connection serves exactly one request.
    socket->write(answer + "Connection: close\r\n\r\n");
    socket->disconnectFromHost();
}

} // namespace zorvek::test
