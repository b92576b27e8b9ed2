#include "core/async/sync_wait.h"
#include "core/platform/memory_preferences_store.h"
#include "core/platform/sodium_data_protection.h"
#include "fake_auth_graph.h"
#include "support/qt_printers.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::FakeResponse;

const ResponseParser<json> asIs = [](const json& body) { return body; };

class AuthRequestHookTest : public ::testing::Test {
protected:
    void SetUp() override {
        graph.firebase.respondWith(FakeResponse::json(200, {{"user_id", "uid-1"},
                                                            {"id_token", "id-token-new-9001"},
                                                            {"refresh_token", "refresh-new-9002"},
                                                            {"expires_in", "3600"}}));
        graph.makeController();
        // Nothing is stored: the restore settles on "nobody" and the test signs in by hand.
        ASSERT_TRUE(syncWaitForRestore());
    }

    bool syncWaitForRestore() {
        for (int i = 0; i < 200 && graph.controller->state().isLoading(); ++i)
            QTest::qWait(10);
        return !graph.controller->state().isLoading();
    }

    AuthUser userExpiringIn(std::chrono::seconds left) const {
        return AuthUser{.uid = QStringLiteral("uid-1"),
                        .email = QStringLiteral("demo@zorvek.test"),
                        .displayName = QStringLiteral("Demo"),
                        .provider = QStringLiteral("password"),
                        .idToken = QStringLiteral("id-token-old-1001"),
                        .refreshToken = QStringLiteral("refresh-old-1002"),
                        .expiresAt = graph.now.addSecs(left.count())};
    }

    ApiResponse<json> call() {
        return syncWait(graph.api.get(graph.gateway.url(QStringLiteral("/user/single")), asIs),
                        20s);
    }

    QTemporaryDir dir;
    SodiumDataProtection protection{dir.filePath(QStringLiteral("token.key"))};
    MemoryPreferencesStore store;
    test::FakeAuthGraph graph{store, protection};
};

TEST_F(AuthRequestHookTest, ATokenExpiringWithinFiveMinutesIsRefreshedFirst) {
    graph.controller->updateUser(userExpiringIn(4min));
    call();

    ASSERT_EQ(graph.firebase.requests().size(), 1);
    EXPECT_EQ(graph.firebase.requests()[0].body,
              "grant_type=refresh_token&refresh_token=refresh-old-1002");
    ASSERT_EQ(graph.gateway.requests().size(), 1);
    EXPECT_EQ(graph.gateway.requests()[0].header("Authorization"), "Bearer id-token-new-9001");

    AuthUser refreshed = userExpiringIn(4min);
    refreshed.idToken = QStringLiteral("id-token-new-9001");
    refreshed.refreshToken = QStringLiteral("refresh-new-9002");
    refreshed.expiresAt = graph.now.addSecs(3600);
    EXPECT_EQ(graph.controller->currentUser(), refreshed);
    EXPECT_EQ(graph.repository.restoreSession(), refreshed);

    // Fresh now: the next call goes out without another refresh.
    call();
    EXPECT_EQ(graph.firebase.requests().size(), 1);
    EXPECT_EQ(graph.gateway.requests()[1].header("Authorization"), "Bearer id-token-new-9001");
}

TEST_F(AuthRequestHookTest, ATokenWithMoreThanFiveMinutesLeftGoesOutAsItIs) {
    graph.controller->updateUser(userExpiringIn(6min));
    call();
    EXPECT_TRUE(graph.firebase.requests().isEmpty());
    ASSERT_EQ(graph.gateway.requests().size(), 1);
    EXPECT_EQ(graph.gateway.requests()[0].header("Authorization"), "Bearer id-token-old-1001");
    EXPECT_EQ(graph.gateway.requests()[0].header("FirebaseUID"), "uid-1");
}

TEST_F(AuthRequestHookTest, AFailedRefreshSendsTheOldTokenAndChangesNothing) {
    graph.firebase.respondWith(
        FakeResponse::json(400, {{"error", {{"message", "TOKEN_EXPIRED"}}}}));
    graph.controller->updateUser(userExpiringIn(-1h));
    const ApiResponse<json> response = call();
    EXPECT_TRUE(response.isSuccess());
    ASSERT_EQ(graph.gateway.requests().size(), 1);
    EXPECT_EQ(graph.gateway.requests()[0].header("Authorization"), "Bearer id-token-old-1001");
    EXPECT_EQ(graph.controller->currentUser(), userExpiringIn(-1h));
    EXPECT_TRUE(store.keys().isEmpty());
}

TEST_F(AuthRequestHookTest, SignedOutRequestsCarryNoCredentials) {
    call();
    ASSERT_EQ(graph.gateway.requests().size(), 1);
    EXPECT_FALSE(graph.gateway.requests()[0].hasHeader("Authorization"));
    EXPECT_FALSE(graph.gateway.requests()[0].hasHeader("FirebaseUID"));
    EXPECT_TRUE(graph.firebase.requests().isEmpty());
}

TEST_F(AuthRequestHookTest, A401PassesThroughWithoutRetryOrSignOut) {
    graph.controller->updateUser(userExpiringIn(1h));
    graph.gateway.respondWith(FakeResponse::json(401, {{"message", "Token expired"}}));
    EXPECT_EQ(call(), ApiResponse<json>::serverError(401, QStringLiteral("Token expired")));
    EXPECT_EQ(graph.gateway.requests().size(), 1);
    EXPECT_TRUE(graph.firebase.requests().isEmpty());
    EXPECT_EQ(graph.controller->currentUser(), userExpiringIn(1h));
}

} // namespace
} // namespace zorvek
