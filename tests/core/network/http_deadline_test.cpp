// The client's deadlines against a server that answers some paths and never others.
#include "core/async/sync_wait.h"
#include "core/network/http_client.h"
#include "support/fake_http_server.h"
#include "support/qt_printers.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <vector>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using test::FakeResponse;

TEST(HttpDeadlineTest, ASilentServerEndsTheCallAtTheReceiveDeadline) {
    test::FakeHttpServer server;
    server.respondWith(FakeResponse::silent());
    HttpClient client(HttpTimeouts{.connect = 300ms, .receive = 600ms});
    QElapsedTimer clock;
    clock.start();
    const HttpResponse response = syncWait(client.send({.url = server.url(u"/hang"_s)}), 10s);
    EXPECT_EQ(response.failure, HttpFailureKind::receiveTimeout);
    EXPECT_GE(clock.elapsed(), 550);
    EXPECT_LT(clock.elapsed(), 3000);
}

// Qt opens at most six connections to a host and queues the other requests. A queued request
// has not begun to connect; its connect deadline starts once it does.
TEST(HttpDeadlineTest, TheConnectDeadlineIsNotSpentWaitingInTheHostQueue) {
    test::FakeHttpServer server;
    server.setHandler([](const test::RecordedRequest& request) {
        return request.path == u"/hang" ? FakeResponse::silent()
                                        : FakeResponse::json(200, {{"ok", true}});
    });
    HttpClient client(HttpTimeouts{.connect = 200ms, .receive = 1200ms});
    std::vector<Task<HttpResponse>> hanging;
    for (int i = 0; i < 6; ++i)
        hanging.push_back(client.send({.url = server.url(u"/hang"_s)}));
    Task<HttpResponse> queued = client.send({.url = server.url(u"/ok"_s)});

    const HttpResponse answered = syncWait(std::move(queued), 10s);
    EXPECT_TRUE(answered.isSuccess()) << failureKindName(*answered.failure).toStdString();
    EXPECT_EQ(answered.status, 200);
    for (Task<HttpResponse>& task : hanging)
        EXPECT_EQ(syncWait(std::move(task), 10s).failure, HttpFailureKind::receiveTimeout);
}

} // namespace
} // namespace zorvek
