/*
 * Tests the user repository's profile fetch against a fake HTTP server: the request it sends, how
 * the data envelope maps to ApiResponse outcomes, and what it writes to its log category. The
 * fixture wires the fake server's base URL into the repository through HttpClient and ApiService.
 * A log recorder captures messages, so tests can check that the portfolio password text never
 * appears in any category.
 */
#include "core/async/sync_wait.h"
#include "core/network/api_service.h"
#include "core/network/http_client.h"
#include "features/user/data/user_repository.h"
#include "support/fake_http_server.h"
#include "support/log_recorder.h"
#include "support/profile_document.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::FakeResponse;

class UserRepositoryTest : public ::testing::Test {
protected:
    // Runs the coroutine to completion with a 20 second limit, so a hung request fails the test
    // instead of blocking it.
    ApiResponse<UserModel> getUser() { return syncWait(repository.getUser(), 20s); }
    // Returns only messages in the repository's own category. log.all() is used where every
    // category must be searched.
    QStringList userLog() const { return log.messages(QStringLiteral("zorvek.UserRepository")); }

    test::FakeHttpServer server;
    HttpClient client;
    ApiService api{client};
    // Declared after server and api so both exist when the repository is built, since members
    // initialise in declaration order.
    UserRepository repository{
        api, ApiConstants(server.baseUrl(), QUrl(QStringLiteral("http://relay/callback")))};
    test::LogRecorder log;
};

TEST_F(UserRepositoryTest, ReadsTheProfileAndLogsItWithoutThePortfolioPassword) {
    server.respondWith(FakeResponse::json(200, {{"data", test::fullProfileDocument()}}));
    const ApiResponse<UserModel> response = getUser();
    EXPECT_EQ(response.code, 200);
    // The expected model has only profilePhotoUrl set, because the reader keeps nothing else from
    // the document.
    EXPECT_EQ(response.data,
              UserModel{.profilePhotoUrl = QStringLiteral("https://cdn.zorvek.test/p/demo.jpg")});
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].path, QStringLiteral("/user/single"));
    EXPECT_TRUE(server.requests()[0].rawQuery.isEmpty());

    ASSERT_EQ(userLog().size(), 1);
    EXPECT_TRUE(userLog()[0].startsWith(QStringLiteral("GET user/single → data: {")));
    // The logged body masks the password value but keeps its key. The next check searches every
    // category for the fixture's real password text.
    EXPECT_TRUE(userLog()[0].contains(QStringLiteral("\"password\":\"[withheld]\"")));
    EXPECT_FALSE(log.all().contains(QStringLiteral("portfolio-secret-771")));
}

TEST_F(UserRepositoryTest, ANullProfileIsASuccessWithoutData) {
    // An explicit null data and an envelope with no data key both count as success with empty
    // data. Each produces a data line and an unregistered-account line, hence four entries in all.
    for (const json& body : {json{{"data", nullptr}}, json{{"status", "ok"}}}) {
        server.respondWith(FakeResponse::json(200, body));
        const ApiResponse<UserModel> response = getUser();
        EXPECT_TRUE(response.isSuccess());
        EXPECT_FALSE(response.data.has_value());
    }
    const QString data = QStringLiteral("GET user/single → data: null");
    const QString unregistered =
        QStringLiteral("user/single: data is null — treating as unregistered account");
    EXPECT_EQ(userLog(), (QStringList{data, unregistered, data, unregistered}));
}

TEST_F(UserRepositoryTest, AnUnreadableProfileIsAClientErrorWithItsReasonInTheLog) {
    json document = test::fullProfileDocument();
    document["default_form_behaviour"]["appearance_after_seconds"] = 5.5;
    server.respondWith(FakeResponse::json(200, {{"data", document}}));
    // A parse failure becomes a generic client error. The second log line carries the raw body
    // followed by the decoder's path-prefixed reason.
    EXPECT_EQ(getUser(), ApiResponse<UserModel>::clientError());
    ASSERT_EQ(userLog().size(), 2);
    EXPECT_TRUE(
        userLog()[1].startsWith(QStringLiteral("user/single: failed to parse UserModel from {")));
    EXPECT_TRUE(userLog()[1].contains(QStringLiteral("\nerror: default_form_behaviour: ")));
    EXPECT_FALSE(log.all().contains(QStringLiteral("portfolio-secret-771")));
}

TEST_F(UserRepositoryTest, ARefusalPassesThroughAsTheServerSaidIt) {
    // A non-2xx reply keeps its status and the server's message, and writes nothing to the
    // repository category.
    server.respondWith(FakeResponse::json(404, {{"message", "User not found"}}));
    EXPECT_EQ(getUser(),
              ApiResponse<UserModel>::serverError(404, QStringLiteral("User not found")));
    EXPECT_TRUE(userLog().isEmpty());
}

} // namespace
} // namespace zorvek
