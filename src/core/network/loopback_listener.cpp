#include "core/network/loopback_listener.h"

#include "core/logging/log.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace zorvek {

namespace {

// Connections beyond this many are turned away at once; a browser needs two or three.
constexpr qsizetype maxConnections = 16;
// How long an answer may take to leave before its connection is cut.
constexpr int sendGraceMs = 10'000;

// Only the statuses this file sends have phrases; any other status gets the generic word, which
// only appears in the status line.
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

LoopbackAnswer plainAnswer(int status, const QByteArray& text) {
    return {.status = status, .contentType = "text/plain; charset=utf-8", .body = text};
}

} // namespace

// When the deadline fires it calls close, which ends a pending wait with nullopt.
LoopbackListener::LoopbackListener(Filter counts, QObject* parent)
    : QObject(parent)
    , m_counts(std::move(counts)) {
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &LoopbackListener::close);
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackListener::onNewConnection);
}

LoopbackListener::~LoopbackListener() {
    close();
}

// Port 0 asks the system for a free port, and m_port keeps the one it chose.
bool LoopbackListener::listen() {
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        return false;
    m_port = m_server.serverPort();
    return true;
}

Task<std::optional<LoopbackRequest>>
LoopbackListener::waitForRequest(std::chrono::milliseconds timeout) {
    // The deadline is armed only while listening and undecided; otherwise the completer is
    // completed with nullopt here so the wait below does not hang.
    if (m_server.isListening() && !m_request.isCompleted())
        m_deadline.start(timeout);
    else
        m_request.complete(std::nullopt);
    // The completer is copied: the wait outlives a listener destroyed meanwhile.
    const Completer<std::optional<LoopbackRequest>> request = m_request;
    co_return co_await request.wait();
}

// The chosen socket is cleared from m_chosen before sending, so the close below does not abort it;
// send detaches it and lets it drain. With no chosen socket, this only closes.
void LoopbackListener::answer(const LoopbackAnswer& answer) {
    if (QTcpSocket* socket = m_chosen) {
        m_chosen = nullptr;
        forget(socket);
        send(socket, answer);
    }
    close();
}

// Reached from the deadline, from answer and from the destructor. Each step here also runs when
// the listener is already closed, and every socket still being read is aborted.
void LoopbackListener::close() {
    m_deadline.stop();
    m_server.close();
    const QList<QTcpSocket*> sockets = m_buffers.keys();
    for (QTcpSocket* socket : sockets) {
        forget(socket);
        socket->abort();
        socket->deleteLater();
    }
    if (QTcpSocket* chosen = m_chosen) {
        m_chosen = nullptr;
        chosen->abort();
        chosen->deleteLater();
    }
    m_request.complete(std::nullopt);
}

void LoopbackListener::onNewConnection() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // After a choice, or while 16 connections are already being read, a new socket is dropped
        // at once, e.g. the 17th.
        if (m_request.isCompleted() || m_buffers.size() >= maxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setParent(this);
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (m_buffers.contains(socket)) {
                forget(socket);
                socket->deleteLater();
            }
        });
        // Bytes that arrived before readyRead was connected do not raise the signal again, so they
        // are read here.
        if (socket->bytesAvailable() > 0)
            onReadable(socket);
    }
}

void LoopbackListener::onReadable(QTcpSocket* socket) {
    const auto buffer = m_buffers.find(socket);
    if (buffer == m_buffers.end())
        return;
    // The whole buffer is parsed again on each arrival; no result from the parser means the
    // request is not complete yet.
    buffer->append(socket->readAll());

    std::optional<LoopbackRequest> request;
    try {
        request = parseLoopbackRequest(*buffer);
    } catch (const LoopbackRequestError& error) {
        consoleLine(QStringLiteral("[LoopbackListener] unreadable request refused: ") +
                    QString::fromUtf8(error.what()));
        forget(socket);
        send(socket, plainAnswer(400, "Bad request\n"));
        return;
    }
    if (!request)
        return;

    // Requests that arrive after the choice, and those the filter rejects, get 404.
    if (m_request.isCompleted() || !m_counts(*request)) {
        // Only the path: the query may carry a code.
        consoleLine(QStringLiteral("[LoopbackListener] %1 %2 is not the answer; 404")
                        .arg(QString::fromLatin1(request->method), request->path.left(200)));
        forget(socket);
        send(socket, plainAnswer(404, "Not found\n"));
        return;
    }
    // The answer: nothing else is taken in from now on.
    forget(socket);
    m_chosen = socket;
    m_server.close();
    m_deadline.stop();
    m_request.complete(std::move(request));
}

// Drops the socket from the read set and cuts its signals to this listener, so no later readyRead
// or disconnected reaches the handlers for a socket that has been handed off.
void LoopbackListener::forget(QTcpSocket* socket) {
    m_buffers.remove(socket);
    socket->disconnect(this);
}

void LoopbackListener::send(QTcpSocket* socket, const LoopbackAnswer& answer) {
    // Detached from the listener, so that the listener may go before the bytes have left.
    socket->setParent(nullptr);
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' +
                       reasonPhrase(answer.status) + "\r\nContent-Type: " + answer.contentType +
                       "\r\nContent-Length: " + QByteArray::number(answer.body.size()) +
                       "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + answer.body;
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // The timer has the socket as its context, so it never fires once the socket is deleted;
    // otherwise, a client that has not taken the answer after 10 seconds is cut off.
    QTimer::singleShot(sendGraceMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    socket->write(bytes);
    // The close is graceful, so Qt sends the written bytes before ending the connection, matching
    // the Connection: close header.
    socket->disconnectFromHost();
}

} // namespace zorvek
