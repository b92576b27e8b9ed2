/*
 * Drives AuthController through the fake graph with an in-memory preference store and checks how a
 * saved session is restored after construction. Each controller starts in a loading state and
 * later settles on a user, no user, or an error. The tests wait for that with a two-second limit
 * and count stateChanged signals. A session is first saved through the repository so the restore
 * has something to read. The last test shows that destroying the controller before the restore
 * runs reads no token.
 */
#include "core/platform/memory_preferences_store.h"
#include "core/platform/sodium_data_protection.h"
#include "fake_auth_graph.h"
#include "features/auth/controller/auth_controller.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/data/session_keys.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace zorvek;

namespace {

AuthUser storedUser() {
    return AuthUser{.uid = QStringLiteral("uid-9"),
                    .email = QStringLiteral("bo@example.com"),
                    .provider = QStringLiteral("password"),
                    .idToken = QStringLiteral("id-token"),
                    .refreshToken = QStringLiteral("refresh-token"),
                    // Long expired: restored as it is, refreshed before the next gateway call.
                    .expiresAt = QDateTime::fromMSecsSinceEpoch(86'400'000)};
}

class AuthControllerTest : public ::testing::Test {
protected:
    // The spy is attached right after the controller is made, so it counts only the changes that
    // come after construction, starting with the restore.
    AuthController& makeController() {
        AuthController& made = graph.makeController();
        spy = std::make_unique<QSignalSpy>(&made, &AuthController::stateChanged);
        return made;
    }

    void waitForRestore() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !graph.controller->state().isLoading(); }, 2000));
    }

    QTemporaryDir dir;
    // The key file lives in the temporary directory; members are built in declaration order, so
    // dir exists before the protection, and both exist before the graph that uses them.
    SodiumDataProtection protection{dir.filePath(QStringLiteral("token.key"))};
    MemoryPreferencesStore store;
    test::FakeAuthGraph graph{store, protection};
    AuthRepository& repository = graph.repository;
    std::unique_ptr<QSignalSpy> spy;
};

TEST_F(AuthControllerTest, StartsLoadingAndRestoresTheStoredSessionALittleLater) {
    repository.persistSession(storedUser());
    AuthController& auth = makeController();
    // Whatever observes the state first sees loading, so the splash gets its frame.
    EXPECT_TRUE(auth.state().isLoading());
    EXPECT_EQ(auth.currentUser(), std::nullopt);

    waitForRestore();
    EXPECT_TRUE(auth.state().hasData());
    EXPECT_EQ(auth.currentUser(), storedUser());
    EXPECT_EQ(auth.accountId(), QStringLiteral("uid-9"));
    EXPECT_EQ(spy->count(), 1);
}

TEST_F(AuthControllerTest, NothingStoredMeansDataWithoutAUser) {
    AuthController& auth = makeController();
    waitForRestore();
    ASSERT_TRUE(auth.state().hasData());
    EXPECT_EQ(*auth.state().value(), std::nullopt);
    EXPECT_EQ(auth.accountId(), QString());
}

TEST_F(AuthControllerTest, AStoredSessionThatCannotBeReadIsAnErrorAndStaysStored) {
    repository.persistSession(storedUser());
    // A second key in its own file cannot open tokens sealed with the first key; protecting a
    // value makes sure that key exists.
    SodiumDataProtection otherKey(dir.filePath(QStringLiteral("other.key")));
    otherKey.protect("make the key");
    test::FakeAuthGraph other(store, otherKey);
    AuthController& auth = other.makeController();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !auth.state().isLoading(); }, 2000));

    ASSERT_TRUE(auth.state().hasError());
    EXPECT_EQ(
        auth.state().error()->message,
        QStringLiteral(
            "The saved sign-in could not be unlocked on this computer. Please sign in again."));
    EXPECT_EQ(auth.currentUser(), std::nullopt);
    // A failed unlock leaves the stored id token in place.
    EXPECT_TRUE(store.contains(sessionKeys::idToken));
}

TEST_F(AuthControllerTest, UpdateUserReplacesTheStateAndAnEarlierOneIsNotUndoneByTheRestore) {
    repository.persistSession(storedUser());
    AuthController& auth = makeController();
    AuthUser refreshed = storedUser();
    refreshed.idToken = QStringLiteral("fresh-id-token");
    refreshed.expiresAt = QDateTime::currentDateTime().addSecs(3600);
    auth.updateUser(refreshed);
    // Replacing the user before the restore has run already counts as one change.
    EXPECT_EQ(spy->count(), 1);

    // The restore still runs, but the newer record has the last word.
    QTest::qWait(50);
    // Once the restore has had its chance, the refreshed user still stands and no further signal
    // has been sent.
    EXPECT_EQ(auth.currentUser(), refreshed);
    EXPECT_EQ(spy->count(), 1);

    auth.updateUser(refreshed);
    EXPECT_EQ(spy->count(), 2) << "every replacement is announced, even an equal one";
}

// Seals nothing, but counts how often a stored token is opened.
class CountingProtection final : public DataProtection {
public:
    int opened = 0;

    QByteArray protect(const QByteArray& plain) override { return wrap("zvt1:", plain); }
    std::optional<QByteArray> unprotect(const QByteArray& stored) override {
        // The count goes up on every call, whether or not the unwrap succeeds.
        ++opened;
        return unwrap("zvt1:", stored);
    }
};

TEST(AuthControllerLifetimeTest, DestroyedBeforeTheRestoreRanReadsNothing) {
    MemoryPreferencesStore store;
    CountingProtection protection;
    test::FakeAuthGraph graph(store, protection);
    graph.repository.persistSession(storedUser());

    graph.makeController();
    // Resetting the controller before any wait means the restore never gets to read, so opened
    // stays at 0.
    graph.controller.reset();
    QTest::qWait(50);
    EXPECT_EQ(protection.opened, 0);

    // The same start, kept alive, does read both tokens.
    AuthController& kept = graph.makeController();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !kept.state().isLoading(); }, 2000));
    // Two opens, matching the two tokens in storedUser.
    EXPECT_EQ(protection.opened, 2);
    EXPECT_EQ(kept.currentUser(), storedUser());
}

} // namespace
