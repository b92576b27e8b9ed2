/*
 * Drives email sign-in end to end through FakeAuthGraph: the Firebase fake hands out fixed tokens,
 * the gateway is then asked for the profile at /user/single, and only after that answer is the
 * session stored. The fixture records every state AuthController announces through stateChanged in
 * `seen`, so tests can check the order of states as well as the end state. Further tests cover
 * refused checks that wipe the whole store, a Firebase refusal that stops before the gateway,
 * sign-out running its cleanup hook before anything is forgotten, and a stored session restored
 * when the controller is made.
 */
#include "core/async/sync_wait.h"
#include "core/platform/memory_preferences_store.h"
#include "core/platform/sodium_data_protection.h"
#include "fake_auth_graph.h"
#include "features/auth/data/session_keys.h"
#include "support/profile_document.h"
#include "support/qt_printers.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::FakeResponse;

// The uid and both tokens here are the ones expectedUser below must carry; the gateway headers are
// checked against them.
json firebaseSignInAnswer() {
    return {{"localId", "uid-42"},
            {"email", "demo@zorvek.test"},
            {"idToken", "id-token-flow-6610"},
            {"refreshToken", "refresh-token-flow-6611"},
            {"expiresIn", "3600"}};
}

class SignInFlowTest : public ::testing::Test {
protected:
    // The onboarding flag is not a session key, so finding it gone shows that the whole store was
    // cleared rather than only the session.
    void SetUp() override {
        // A value that only a whole-store clear removes.
        store.setBool(QStringLiteral("onboarding_dashboard_seen_v1"), true);
        // Every test starts with both services answering successfully; a test changes one of them
        // only to make that step fail.
        graph.firebase.respondWith(FakeResponse::json(200, firebaseSignInAnswer()));
        graph.gateway.respondWith(FakeResponse::json(200, {{"data", test::fullProfileDocument()}}));
        // The controller is owned by graph; only a pointer is kept. The connection is made after
        // the first load settles, so `seen` holds only states caused by the test itself.
        auth = &graph.makeController();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !auth->state().isLoading(); }, 2000));
        // What the state was each time an observer was told.
        QObject::connect(auth, &AuthController::stateChanged,
                         [this] { seen.append(auth->state()); });
    }

    // The 20 s bound leaves room for both the Firebase call and the gateway check.
    void signIn() {
        syncWait(auth->signIn(QStringLiteral("demo@zorvek.test"), QStringLiteral("pw-1")), 20s);
    }

    const AuthUser expectedUser{.uid = QStringLiteral("uid-42"),
                                .email = QStringLiteral("demo@zorvek.test"),
                                .provider = QStringLiteral("password"),
                                .idToken = QStringLiteral("id-token-flow-6610"),
                                .refreshToken = QStringLiteral("refresh-token-flow-6611"),
                                .expiresAt = QDateTime::fromMSecsSinceEpoch(1'750'003'600'000)};

    QTemporaryDir dir;
    SodiumDataProtection protection{dir.filePath(QStringLiteral("token.key"))};
    MemoryPreferencesStore store;
    test::FakeAuthGraph graph{store, protection};
    AuthController* auth = nullptr;
    QList<AuthController::State> seen;
};

// Three notifications are expected: loading, then two data states carrying the same user. Exactly
// one gateway request is made, and it carries the new id token and uid.
TEST_F(SignInFlowTest, ANewUserIsCurrentDuringTheCheckAndStoredOnlyAfterIt) {
    // The gateway sees the new credentials, and nothing is stored yet when it does.
    bool storedDuringCheck = true;
    // The handler looks at the store at the moment the gateway receives the check, which is the
    // only way to see what was stored mid-flow.
    graph.gateway.setHandler([&](const test::RecordedRequest&) {
        storedDuringCheck = store.contains(sessionKeys::idToken);
        return FakeResponse::json(200, {{"data", test::fullProfileDocument()}});
    });
    signIn();

    ASSERT_EQ(seen.size(), 3);
    EXPECT_TRUE(seen[0].isLoading());
    EXPECT_EQ(seen[1], AuthController::State::data(expectedUser));
    EXPECT_EQ(seen[2], AuthController::State::data(expectedUser));
    EXPECT_EQ(auth->accountId(), QStringLiteral("uid-42"));

    ASSERT_EQ(graph.gateway.requests().size(), 1);
    const test::RecordedRequest& check = graph.gateway.requests()[0];
    EXPECT_EQ(check.path, QStringLiteral("/user/single"));
    EXPECT_EQ(check.header("Authorization"), "Bearer id-token-flow-6610");
    EXPECT_EQ(check.header("FirebaseUID"), "uid-42");
    EXPECT_FALSE(storedDuringCheck);
    // After the check the stored session reads back as the full user, tokens and expiry included.
    EXPECT_EQ(graph.repository.restoreSession(), expectedUser);
    EXPECT_EQ(graph.profile.profile(),
              UserModel{.profilePhotoUrl = QStringLiteral("https://cdn.zorvek.test/p/demo.jpg")});
}

// Each refusal must leave the controller in an error state that still names the signed-in user, an
// empty store and no profile. One controller is reused for every case.
TEST_F(SignInFlowTest, ARefusedCheckClearsTheStoreAndLeavesAnErrorCarryingTheUser) {
    json unreadable = test::fullProfileDocument();
    // Dropping "log" leaves a document that cannot be read as a profile; it gets the generic
    // sentence, unlike a null "data", which reads as "not registered".
    unreadable.erase("log");
    struct Case {
        const char* name;
        FakeResponse answer;
        const char* sentence;
    };
    // "User not found" is matched whatever the letter case and also when it sits in "error" rather
    // than "message", while another 403 gets the generic sentence.
    const Case cases[] = {
        {"user not found", FakeResponse::json(404, {{"message", "User not found"}}),
         "Failed to log in. This email is not registered yet."},
        {"any letter case", FakeResponse::json(403, {{"error", "Account: USER NOT FOUND here"}}),
         "Failed to log in. This email is not registered yet."},
        {"no profile data", FakeResponse::json(200, {{"data", nullptr}}),
         "Failed to log in. This email is not registered yet."},
        {"another refusal", FakeResponse::json(403, {{"message", "Forbidden"}}),
         "Something went wrong. Please try again."},
        {"server failure", FakeResponse::text(500, "<html>oops</html>"),
         "Something went wrong. Please try again."},
        {"unreadable profile", FakeResponse::json(200, {{"data", unreadable}}),
         "Something went wrong. Please try again."},
        {"gateway gone", FakeResponse::drop(), "Something went wrong. Please try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag is set again in each pass, since the previous case's clear removed it.
        store.setBool(QStringLiteral("onboarding_dashboard_seen_v1"), true);
        graph.gateway.respondWith(c.answer);
        signIn();
        ASSERT_TRUE(auth->state().hasError());
        EXPECT_EQ(auth->state().error()->message, QString::fromUtf8(c.sentence));
        EXPECT_EQ(auth->currentUser(), expectedUser);
        EXPECT_TRUE(store.keys().isEmpty()) << store.keys().join(u',').toStdString();
        EXPECT_EQ(graph.profile.profile(), std::nullopt);
    }
}

// Wrong credentials give two states, loading then error, and no user. The gateway is never called,
// and the store, flag included, is untouched.
TEST_F(SignInFlowTest, AFirebaseRefusalEndsBeforeTheGatewayIsAsked) {
    graph.firebase.respondWith(FakeResponse::json(
        400, {{"error", {{"code", 400}, {"message", "INVALID_LOGIN_CREDENTIALS"}}}}));
    signIn();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen[0].isLoading());
    ASSERT_TRUE(auth->state().hasError());
    EXPECT_EQ(auth->state().error()->message, QStringLiteral("Invalid email or password."));
    EXPECT_EQ(auth->currentUser(), std::nullopt);
    EXPECT_TRUE(graph.gateway.requests().isEmpty());
    EXPECT_TRUE(store.contains(QStringLiteral("onboarding_dashboard_seen_v1")));
}

// The cleanup hook runs while the session is still stored, and the store is wiped only after it.
// The request counts stay at the one call each made by signIn.
TEST_F(SignInFlowTest, SignOutTearsDownTheWorkspaceThenForgetsEverything) {
    signIn();
    QStringList steps;
    // A lambda with co_return is a coroutine, so the hook runs only when signOut awaits the
    // returned Task.
    auth->setSignOutCleanup([&]() -> Task<void> {
        steps << QStringLiteral("workspace");
        EXPECT_TRUE(store.contains(sessionKeys::idToken)) << "the store is cleared after it";
        co_return;
    });
    syncWait(auth->signOut(), 5s);
    EXPECT_EQ(steps, QStringList{QStringLiteral("workspace")});
    EXPECT_EQ(auth->state(), AuthController::State::data(std::nullopt));
    EXPECT_EQ(auth->accountId(), QString());
    EXPECT_TRUE(store.keys().isEmpty());
    EXPECT_EQ(graph.profile.state(), UserController::State::data(std::nullopt));
    // No network call to sign out.
    EXPECT_EQ(graph.firebase.requests().size(), 1);
    EXPECT_EQ(graph.gateway.requests().size(), 1);
}

TEST_F(SignInFlowTest, AFailedTeardownStopsTheSignOutSignedIn) {
    signIn();
    // The throw happens inside the coroutine, so it surfaces when signOut awaits the hook, not
    // when the hook is set.
    auth->setSignOutCleanup([]() -> Task<void> {
        throw std::runtime_error("workspace busy");
        co_return;
    });
    // A failing cleanup makes signOut rethrow and leaves user, stored token and profile as they
    // were.
    EXPECT_THROW(syncWait(auth->signOut(), 5s), std::runtime_error);
    EXPECT_EQ(auth->currentUser(), expectedUser);
    EXPECT_TRUE(store.contains(sessionKeys::idToken));
    EXPECT_TRUE(graph.profile.profile().has_value());
}

// The persisted session expires an hour after graph.now, so making the controller loads the
// profile with the stored token and uid and never calls Firebase.
TEST(SignInRestore, ARestoredSessionLoadsTheProfileWithItsCredentials) {
    QTemporaryDir dir;
    SodiumDataProtection protection{dir.filePath(QStringLiteral("token.key"))};
    MemoryPreferencesStore store;
    test::FakeAuthGraph graph(store, protection);
    graph.gateway.respondWith(FakeResponse::json(200, {{"data", test::fullProfileDocument()}}));
    graph.repository.persistSession(AuthUser{.uid = QStringLiteral("uid-7"),
                                             .email = QStringLiteral("a@b.c"),
                                             .provider = QStringLiteral("password"),
                                             .idToken = QStringLiteral("id-restored-0042"),
                                             .refreshToken = QStringLiteral("refresh-0042"),
                                             .expiresAt = graph.now.addSecs(3600)});
    graph.makeController();
    // Loading happens on its own after makeController; the test waits up to 5 s for the profile to
    // appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return graph.profile.profile().has_value(); }, 5000));
    ASSERT_EQ(graph.gateway.requests().size(), 1);
    EXPECT_EQ(graph.gateway.requests()[0].header("Authorization"), "Bearer id-restored-0042");
    EXPECT_EQ(graph.gateway.requests()[0].header("FirebaseUID"), "uid-7");
    EXPECT_TRUE(graph.firebase.requests().isEmpty());
}

} // namespace
} // namespace zorvek
