/*
 * Tests awaiting a QNetworkReply* inside a Task. The coroutine resumes on the application thread
 * with the finished reply, and it passes straight through if the reply has already finished. An
 * aborted reply resumes it with OperationCanceledError, while a reply destroyed before finishing,
 * by delete or deleteLater, resumes it with a runtime_error. A null reply throws invalid_argument.
 * LocalHttpServer gives a real loopback HTTP endpoint that either answers with "hello" or never
 * answers.
 */
#include "core/async/reply_awaiter.h"
#include "core/async/sync_wait.h"
#include "core/async/task.h"

#include <QCoreApplication>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace zorvek {
namespace {

using namespace std::chrono_literals;

// A one-route HTTP responder on the loopback interface: answers every request with "hello", or
// never answers at all, which keeps a reply pending for as long as a test needs.
class LocalHttpServer {
public:
    explicit LocalHttpServer(bool answers) {
        // One newConnection signal may cover several queued sockets, so the loop drains
        // nextPendingConnection until it returns null.
        QObject::connect(&m_server, &QTcpServer::newConnection, [this, answers] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, answers] {
                    // A request may arrive in several chunks, so bytes are gathered per socket
                    // until the blank line ending the headers appears. Only then is the fixed
                    // five-byte response written.
                    m_requests[socket] += socket->readAll();
                    if (answers && m_requests[socket].contains("\r\n\r\n"))
                        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n"
                                      "Connection: close\r\n\r\nhello");
                });
            }
        });
        // No port is given, so the system picks a free one; url() reads it back with serverPort().
        m_server.listen(QHostAddress::LocalHost);
    }

    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/photo").arg(m_server.serverPort()));
    }

private:
    // Declared before m_server, so it is destroyed after the server.
    QHash<QTcpSocket*, QByteArray> m_requests;
    QTcpServer m_server;
};

Task<std::string> outcomeOf(QNetworkReply* reply) {
    try {
        QNetworkReply* finished = co_await reply;
        // The await must resume on the application's main thread, so resuming anywhere else is
        // reported as an outcome.
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            co_return "resumed off the UI thread";
        // A network error is reported as a normal result; only a destroyed reply reaches the catch
        // below.
        co_return finished->error() == QNetworkReply::NoError
            ? "body " + finished->readAll().toStdString()
            : "network error " + std::to_string(finished->error());
    } catch (const std::runtime_error& e) {
        co_return std::string("exception: ") + e.what();
    }
}

TEST(ReplyAwaiter, ResumesWhenTheReplyFinishes) {
    QNetworkAccessManager manager;
    LocalHttpServer server(true);
    QNetworkReply* http = manager.get(QNetworkRequest(server.url()));
    // The data: URL yields a reply that finishes without any socket traffic.
    QNetworkReply* data = manager.get(QNetworkRequest(QUrl(QStringLiteral("data:,hello"))));

    EXPECT_EQ(syncWait(outcomeOf(http), 10s), "body hello");
    EXPECT_EQ(syncWait(outcomeOf(data), 10s), "body hello");

    // Already finished: a second await goes straight through.
    auto again = [http]() -> Task<bool> { co_return (co_await http) == http; };
    Task<bool> task = again();
    ASSERT_TRUE(task.isReady());
    EXPECT_TRUE(syncWait(std::move(task)));
    delete http;
    delete data;
}

TEST(ReplyAwaiter, ReplyStoppedBeforeFinishingNeverLeavesTheCoroutineHanging) {
    struct Case {
        const char* name;
        std::function<void(QNetworkReply*)> stop;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"aborted", [](QNetworkReply* reply) { reply->abort(); },
         "network error " + std::to_string(QNetworkReply::OperationCanceledError)},
        {"deleteLater", [](QNetworkReply* reply) { reply->deleteLater(); },
         "exception: The network reply was destroyed before the awaiting coroutine could resume"},
        {"deleted", [](QNetworkReply* reply) { delete reply; },
         "exception: The network reply was destroyed before the awaiting coroutine could resume"},
    };
    QNetworkAccessManager manager;
    LocalHttpServer silent(false);
    for (const Case& c : cases) {
        // QPointer becomes null when the reply is deleted, so the timer and the final delete skip
        // a reply the case has already destroyed.
        QPointer<QNetworkReply> reply = manager.get(QNetworkRequest(silent.url()));
        Task<std::string> outcome = outcomeOf(reply);
        // The silent server guarantees the coroutine is suspended before the stop fires.
        ASSERT_FALSE(outcome.isReady());
        // The stop fires 20 ms later from the event loop that syncWait runs; with the manager as
        // context, the timer is dropped if the manager is gone.
        QTimer::singleShot(20, &manager, [stop = c.stop, reply] {
            if (reply)
                stop(reply);
        });
        EXPECT_EQ(syncWait(std::move(outcome), 10s), c.expected) << c.name;
        // For the deleted cases data() is null, and deleting null does nothing.
        delete reply.data();
    }
}

TEST(ReplyAwaiter, NullReplyIsAnError) {
    EXPECT_THROW(syncWait(outcomeOf(nullptr)), std::invalid_argument);
}

} // namespace
} // namespace zorvek
