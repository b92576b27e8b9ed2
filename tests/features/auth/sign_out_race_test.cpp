/*
 * Covers a session that ends while an answer for it is still held back: the Firebase fake delays
 * every refresh answer by 300 ms. A late refresh after sign-out must not sign anyone back in or
 * store anything, a late refresh after another user signs in must leave that user in place, and a
 * refresh of the still-current session must be kept and used. A delayed profile read after
 * sign-out is dropped. callWhileRefreshing gives each test the same start: a stored, soon-expiring
 * user and a gateway call held up by its refresh.
 */
#include "core/async/sync_wait.h"
#include "core/platform/memory_preferences_store.h"
#include "core/platform/sodium_data_protection.h"
#include "fake_auth_graph.h"
#include "support/profile_document.h"
#include "support/qt_printers.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using nlohmann::json;
using test::FakeResponse;

// The body is passed through unchanged, so the ApiResponse holds the whole JSON document.
const ResponseParser<json> wholeBody = [](const json& body) { return body; };

// A token refresh or a profile read whose answer the fake service holds back until the session
// it belongs to has ended.
class SignOutRaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The 300 ms delay holds the refresh answer back long enough for signOut or a new sign-in
        // to finish first.
        graph.firebase.respondWith(FakeResponse{.body = QByteArray::fromStdString(json{
                                                    {"user_id", "uid-1"},
                                                    {"id_token", "id-token-late-9001"},
                                                    {"refresh_token", "refresh-late-9002"},
                                                    {"expires_in", "3600"}}.dump()),
                                                .delay = 300ms});
        graph.makeController();
        // Without a timeout argument, qWaitFor waits up to 5 s.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !graph.controller->state().isLoading(); }));
    }

    // Tokens and email are derived from uid. For example, user("uid-1", 1min) gives the id token
    // "id-token-uid-1", expiring 60 s after graph.now.
    AuthUser user(const QString& uid, std::chrono::seconds left) const {
        return AuthUser{.uid = uid,
                        .email = uid + u"@zorvek.test"_s,
                        .provider = u"password"_s,
                        .idToken = u"id-token-"_s + uid,
                        .refreshToken = u"refresh-"_s + uid,
                        .expiresAt = graph.now.addSecs(left.count())};
    }

    // Signs `signedIn` in as a stored session, starts a gateway call that must refresh first,
    // and returns the call once the refresh request is with the fake service.
    Task<ApiResponse<json>> callWhileRefreshing(const AuthUser& signedIn) {
        // The user is both stored and made current, so a late refresh could be written back to
        // either place.
        graph.repository.persistSession(signedIn);
        graph.controller->updateUser(signedIn);
        Task<ApiResponse<json>> call =
            graph.api.get(graph.gateway.url(u"/user/single"_s), wholeBody);
        // The call is returned only once the one refresh request has reached Firebase, so signing
        // out afterwards always races an in-flight refresh.
        EXPECT_TRUE(QTest::qWaitFor([&] { return graph.firebase.requests().size() == 1; }));
        return call;
    }

    QTemporaryDir dir;
    SodiumDataProtection protection{dir.filePath(u"token.key"_s)};
    MemoryPreferencesStore store;
    test::FakeAuthGraph graph{store, protection};
};

// When the held answer arrives after sign-out, there is no user and the store stays empty. The one
// gateway request goes out with neither Authorization nor FirebaseUID.
TEST_F(SignOutRaceTest, ARefreshAnsweredAfterSignOutDoesNotSignTheUserBackIn) {
    Task<ApiResponse<json>> call = callWhileRefreshing(user(u"uid-1"_s, 1min));
    syncWait(graph.controller->signOut(), 5s);
    ASSERT_FALSE(call.isReady()) << "the refresh answer is still held";

    syncWait(std::move(call), 5s);
    EXPECT_EQ(graph.controller->currentUser(), std::nullopt);
    EXPECT_TRUE(graph.controller->state().hasData());
    EXPECT_TRUE(store.keys().isEmpty()) << "nothing of the old session is stored again";
    ASSERT_EQ(graph.gateway.requests().size(), 1);
    EXPECT_FALSE(graph.gateway.requests()[0].hasHeader("Authorization"));
    EXPECT_FALSE(graph.gateway.requests()[0].hasHeader("FirebaseUID"));
}

TEST_F(SignOutRaceTest, ARefreshAnsweredAfterAnotherSignInLeavesTheNewUserInPlace) {
    Task<ApiResponse<json>> call = callWhileRefreshing(user(u"uid-1"_s, 1min));
    syncWait(graph.controller->signOut(), 5s);
    // The second user expires an hour ahead, so nothing about uid-2 needs a refresh.
    const AuthUser next = user(u"uid-2"_s, 1h);
    graph.repository.persistSession(next);
    graph.controller->updateUser(next);

    // The late uid-1 answer must leave uid-2 as current and stored user. The gateway request must
    // carry neither uid-1 nor the late token.
    syncWait(std::move(call), 5s);
    EXPECT_EQ(graph.controller->currentUser(), next);
    EXPECT_EQ(graph.repository.restoreSession(), next);
    ASSERT_EQ(graph.gateway.requests().size(), 1);
    EXPECT_NE(graph.gateway.requests()[0].header("FirebaseUID"), "uid-1");
    EXPECT_NE(graph.gateway.requests()[0].header("Authorization"), "Bearer id-token-late-9001");
}

// Without a sign-out, the refreshed token replaces the current one in memory and in the store, and
// the gateway call is made with it.
TEST_F(SignOutRaceTest, ARefreshOfTheStillCurrentSessionIsKept) {
    Task<ApiResponse<json>> call = callWhileRefreshing(user(u"uid-1"_s, 1min));
    syncWait(std::move(call), 5s);
    ASSERT_TRUE(graph.controller->currentUser().has_value());
    EXPECT_EQ(graph.controller->currentUser()->idToken, u"id-token-late-9001"_s);
    EXPECT_EQ(graph.repository.restoreSession()->idToken, u"id-token-late-9001"_s);
    EXPECT_EQ(graph.gateway.requests()[0].header("Authorization"), "Bearer id-token-late-9001");
}

// The profile answer is delayed by 300 ms, and sign-out happens once the request has reached the
// gateway. fetch then yields nullopt and no profile is kept.
TEST_F(SignOutRaceTest, AProfileReadAnsweredAfterSignOutIsDropped) {
    graph.gateway.respondWith(FakeResponse{
        .body = QByteArray::fromStdString(json{{"data", test::fullProfileDocument()}}.dump()),
        .delay = 300ms});
    graph.controller->updateUser(user(u"uid-1"_s, 1h));
    Task<std::optional<UserModel>> read = graph.profile.fetch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return graph.gateway.requests().size() == 1; }));
    syncWait(graph.controller->signOut(), 5s);

    EXPECT_EQ(syncWait(std::move(read), 5s), std::nullopt);
    EXPECT_EQ(graph.profile.profile(), std::nullopt);

    // Unhindered, the same read is applied.
    graph.controller->updateUser(user(u"uid-1"_s, 1h));
    EXPECT_TRUE(syncWait(graph.profile.fetch(), 5s).has_value());
    EXPECT_TRUE(graph.profile.profile().has_value());
}

} // namespace
} // namespace zorvek
