#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <utility>

class QTcpSocket;

namespace zorvek::test {

// One request as the fake server received it.
struct RecordedRequest {
    QByteArray method;
    QString path; // decoded, without the query
    QByteArray rawQuery;
    QList<std::pair<QString, QString>> query; // decoded, in order
    QHash<QByteArray, QByteArray> headers;    // names in lower case
    QByteArray body;

    bool hasHeader(const QByteArray& name) const { return headers.contains(name.toLower()); }
    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    nlohmann::json jsonBody() const;
};

// What the fake server does with a request.
struct FakeResponse {
    enum class Action {
        respond, // answer with status, headers and body
        silent,  // read the request and never answer (keeps the client waiting)
        drop,    // close the connection without answering
    };

    Action action = Action::respond;
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    std::chrono::milliseconds delay{0};

    static FakeResponse json(int status, const nlohmann::json& body) {
        return FakeResponse{.status = status, .body = QByteArray::fromStdString(body.dump())};
    }
    static FakeResponse text(int status, QByteArray body, QByteArray contentType = "text/html") {
        return FakeResponse{
            .status = status, .contentType = std::move(contentType), .body = std::move(body)};
    }
    static FakeResponse silent() { return FakeResponse{.action = Action::silent}; }
    static FakeResponse drop() { return FakeResponse{.action = Action::drop}; }
};

// A small HTTP/1.1 responder on the loopback interface for tests of the network layer: records
// every request and answers it with what the handler says (by default 200 with "{}").
class FakeHttpServer {
public:
    using Handler = std::function<FakeResponse(const RecordedRequest&)>;

    FakeHttpServer();
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // Answers every request with `response`.
    void respondWith(FakeResponse response);

    // "http://127.0.0.1:<port>" (no trailing slash).
    QUrl baseUrl() const;
    QUrl url(const QString& path) const;

    const QList<RecordedRequest>& requests() const { return m_requests; }
    // The requests made to `path`.
    QList<RecordedRequest> requestsTo(const QString& path) const;

private:
    void onReadable(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const FakeResponse& response);

    QTcpServer m_server;
    Handler m_handler;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<RecordedRequest> m_requests;
};

// A loopback port that nothing listens on.
quint16 closedPort();

} // namespace zorvek::test
