#pragma once

#include "core/async/completer.h"
#include "core/async/task.h"
#include "core/network/loopback_request.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class QTcpSocket;

namespace zorvek {

// What a loopback listener sends back: a complete answer, after which the connection closes.
struct LoopbackAnswer {
    int status = 200;
    QByteArray contentType = "text/html; charset=utf-8";
    QByteArray body;
};

// A short-lived HTTP listener on 127.0.0.1 with a port the OS chooses, which waits for the one
// request that matters (`counts`) and answers it. A browser also asks for other things on its
// way (a favicon, a connection it opens ahead and never uses): a complete request that does not
// count gets a 404 and the listener keeps waiting; one that cannot be read gets a 400; a
// connection that sends nothing is left alone until the listener closes.
//
// The listener stops accepting as soon as the counted request has arrived, and closes (dropping
// every other connection) when it is answered, on time-out or on close(). UI thread only.
// No Q_OBJECT: it has no signals or slots of its own, and moc cannot read the coroutine headers.
class LoopbackListener final : public QObject {
public:
    using Filter = std::function<bool(const LoopbackRequest&)>;

    explicit LoopbackListener(Filter counts, QObject* parent = nullptr);
    ~LoopbackListener() override;

    // Opens the port. False when the OS gives none; errorString() says why.
    bool listen();
    quint16 port() const { return m_port; }
    bool isListening() const { return m_server.isListening(); }
    QString errorString() const { return m_server.errorString(); }

    // The first request that counts, or nothing when none came within `timeout` or the listener
    // was closed meanwhile; either way it is closed by then and the port is free. One wait per
    // listener.
    Task<std::optional<LoopbackRequest>> waitForRequest(std::chrono::milliseconds timeout);

    // Sends the answer to the counted request and closes the listener. The answer still goes out
    // when the listener is destroyed right after.
    void answer(const LoopbackAnswer& answer);

    // Stops listening, drops every connection and ends a wait with nothing.
    void close();

private:
    void onNewConnection();
    void onReadable(QTcpSocket* socket);
    void forget(QTcpSocket* socket);
    // Writes the answer and closes the connection once it is sent.
    static void send(QTcpSocket* socket, const LoopbackAnswer& answer);

    Filter m_counts;
    QTcpServer m_server;
    QTimer m_deadline;
    quint16 m_port = 0;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QPointer<QTcpSocket> m_chosen;
    Completer<std::optional<LoopbackRequest>> m_request;
};

} // namespace zorvek
