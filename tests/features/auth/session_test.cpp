/*
 * Tests AuthRepository's session persistence over preferences stores and data protections. Tokens
 * are protected before they reach disk, a restore reads only complete sessions and writes nothing,
 * and clear tokens left from older data are protected at the next write. Store or protection
 * failures raise SessionStoreError. The test doubles fail writes after a count, refuse protection,
 * or hand out numbered references and record which ones are discarded, which exposes the order of
 * writes and cleanup. AuthUser's five-minute expiry margin is checked at its edges.
 */
#include "core/platform/data_protection_error.h"
#include "core/platform/json_preferences_store.h"
#include "core/platform/memory_preferences_store.h"
#include "core/platform/sodium_data_protection.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/data/session_keys.h"
#include "features/auth/data/session_store_error.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

using namespace zorvek;

namespace {

// The disk checks below search for these tokens and for their distinctive fragments.
const QString idToken = QStringLiteral("eyJhbGciOiJub25lIn0.id-token-7f3a");
const QString refreshToken = QStringLiteral("AMf-vBrefresh-token-91c2");
// A fixed instant with a nonzero millisecond part, so a round trip that lost milliseconds would
// fail the equality checks.
const QDateTime expiry = QDateTime::fromMSecsSinceEpoch(1'767'225'600'123);

// Compared whole against restored users, so every field, displayName included, must survive a
// round trip.
AuthUser sampleUser() {
    return AuthUser{.uid = QStringLiteral("uid-1"),
                    .email = QStringLiteral("ana@example.com"),
                    .displayName = QStringLiteral("Ana Lima"),
                    .provider = QStringLiteral("google.com"),
                    .idToken = idToken,
                    .refreshToken = refreshToken,
                    .expiresAt = expiry};
}

// The keys of a session written by an older version, tokens in the clear.
PreferencesStore::Values clearSessionValues() {
    // The provider differs from the sample user's, so a check can tell which data a restore read.
    // expiresAt is stored as milliseconds since the epoch.
    return {{sessionKeys::idToken, idToken},
            {sessionKeys::refreshToken, refreshToken},
            {sessionKeys::uid, QStringLiteral("uid-1")},
            {sessionKeys::email, QStringLiteral("ana@example.com")},
            {sessionKeys::provider, QStringLiteral("apple.com")},
            {sessionKeys::expiresAt, expiry.toMSecsSinceEpoch()}};
}

// Writes succeed until `failFrom` changes have been made.
class FailingStore final : public PreferencesStore {
public:
    // failFrom is the number of persists allowed: with 3, the first three succeed and every later
    // one fails.
    explicit FailingStore(int failFrom, Values initial = {})
        : PreferencesStore(std::move(initial))
        , m_left(failFrom) {}

protected:
    // Post-decrement: with m_left at 1 this returns true and leaves 0, so the next call returns
    // false.
    bool persist(const Values&) override { return m_left-- > 0; }

private:
    int m_left;
};

class RefusingProtection final : public DataProtection {
public:
    // Every protect throws, so no token can be stored, and unprotect opens nothing.
    QByteArray protect(const QByteArray&) override { throw DataProtectionError("no usable key"); }
    std::optional<QByteArray> unprotect(const QByteArray&) override { return std::nullopt; }
};

// Hands out references ("zvr1:1", "zvr1:2", ...) the way the keyring does, refuses to make more
// than `limit`, and records which ones were discarded.
class ReferenceProtection final : public DataProtection {
public:
    explicit ReferenceProtection(int limit = 100)
        : m_limit(limit) {}

    // Throws once `limit` references have been made. With a limit of 1, the first call returns
    // "zvr1:1" and the second throws.
    QByteArray protect(const QByteArray&) override {
        if (m_made == m_limit)
            throw DataProtectionError("the keyring did not answer in time");
        return "zvr1:" + QByteArray::number(++m_made);
    }
    std::optional<QByteArray> unprotect(const QByteArray&) override { return std::nullopt; }
    // Records each discarded reference in call order, which the tests compare against exact lists.
    void discard(const QByteArray& stored) override { discarded.push_back(stored); }

    std::vector<QByteArray> discarded;

private:
    int m_limit;
    int m_made = 0;
};

class SessionTest : public ::testing::Test {
protected:
    QString prefsPath() const { return dir.filePath(QStringLiteral("data/preferences.json")); }

    QTemporaryDir dir;
    // The key file sits under the temporary directory, beside where the preferences file goes.
    SodiumDataProtection protection{dir.filePath(QStringLiteral("data/token.key"))};
};

TEST_F(SessionTest, SessionSurvivesARestartWithTheTokensNeverInTheClearOnDisk) {
    {
        JsonPreferencesStore store(prefsPath());
        AuthRepository(store, protection).persistSession(sampleUser());
        // The ID token is checked as protected through the store's own view, before the raw file
        // is searched.
        EXPECT_TRUE(DataProtection::isProtected(store.getString(sessionKeys::idToken)->toUtf8()));
        EXPECT_EQ(store.getInt(sessionKeys::expiresAt), expiry.toMSecsSinceEpoch());
    }

    QFile file(prefsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    // The email is stored readable, which proves the file was written, while neither token nor any
    // fragment of them may appear.
    EXPECT_TRUE(raw.contains("ana@example.com"));
    EXPECT_FALSE(raw.contains(idToken.toUtf8()));
    EXPECT_FALSE(raw.contains(refreshToken.toUtf8()));
    EXPECT_FALSE(raw.contains("id-token"));
    EXPECT_FALSE(raw.contains("refresh-token"));

    JsonPreferencesStore reopened(prefsPath());
    // A second protection on the same key file stands in for a restart and must open what the
    // first one protected.
    SodiumDataProtection sameKey(protection.keyFilePath());
    const std::optional<AuthUser> restored = AuthRepository(reopened, sameKey).restoreSession();
    ASSERT_TRUE(restored);
    EXPECT_EQ(*restored, sampleUser());
    // Checked separately because QDateTime equality compares instants and ignores the time spec.
    EXPECT_EQ(restored->expiresAt.timeSpec(), Qt::LocalTime);
}

// Each case starts from the older clear-token values with one key removed or replaced. A session
// lacking the expiry, either token, the uid or the email restores as nothing, while a missing
// provider defaults to password.
TEST_F(SessionTest, RestoreReadsWhatIsStoredAndNothingMore) {
    const auto without = [](QLatin1StringView key) {
        PreferencesStore::Values values = clearSessionValues();
        values.erase(key);
        return values;
    };
    // Replaces or adds one key, e.g. expiresAt stored as a string instead of an integer, which
    // counts as no expiry.
    const auto with = [](QLatin1StringView key, PreferenceValue value) {
        PreferencesStore::Values values = clearSessionValues();
        values[key] = std::move(value);
        return values;
    };
    struct Case {
        const char* name;
        PreferencesStore::Values stored;
        std::function<void(const std::optional<AuthUser>&)> check;
    };
    const auto none = [](const std::optional<AuthUser>& user) { EXPECT_EQ(user, std::nullopt); };
    const std::vector<Case> cases = {
        {"nothing stored", {}, none},
        {"no expiry", without(sessionKeys::expiresAt), none},
        {"no id token", without(sessionKeys::idToken), none},
        {"no refresh token", without(sessionKeys::refreshToken), none},
        {"no uid", without(sessionKeys::uid), none},
        {"no email", without(sessionKeys::email), none},
        {"expiry of the wrong type", with(sessionKeys::expiresAt, QStringLiteral("1767225600123")),
         none},
        {"no provider", without(sessionKeys::provider),
         [](const auto& user) {
             ASSERT_TRUE(user);
             EXPECT_EQ(user->provider, QStringLiteral("password"));
         }},
        {"clear tokens of an older version", clearSessionValues(),
         [](const auto& user) {
             ASSERT_TRUE(user);
             EXPECT_EQ(user->idToken, idToken);
             EXPECT_EQ(user->refreshToken, refreshToken);
             EXPECT_EQ(user->provider, QStringLiteral("apple.com"));
             EXPECT_EQ(user->displayName, std::nullopt);
         }},
        {"display name", with(sessionKeys::displayName, QStringLiteral("Ana")),
         [](const auto& user) {
             ASSERT_TRUE(user);
             EXPECT_EQ(user->displayName, QStringLiteral("Ana"));
         }},
        {"expired long ago", with(sessionKeys::expiresAt, qint64{1'000}),
         [](const auto& user) {
             ASSERT_TRUE(user);
             EXPECT_EQ(user->expiresAt, QDateTime::fromMSecsSinceEpoch(1'000));
             EXPECT_TRUE(user->isExpiringSoon());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPreferencesStore store(c.stored);
        c.check(AuthRepository(store, protection).restoreSession());
        // A restore must not add or remove keys, whatever it found.
        EXPECT_EQ(store.keys().size(), static_cast<qsizetype>(c.stored.size()));
    }
}

TEST_F(SessionTest, AClearTokenIsProtectedAtTheNextWrite) {
    MemoryPreferencesStore store(clearSessionValues());
    AuthRepository repository(store, protection);
    const std::optional<AuthUser> restored = repository.restoreSession();
    ASSERT_TRUE(restored);
    // Persisting the restored user is what protects the tokens, and the restore after it must open
    // them back into the same user.
    repository.persistSession(*restored);
    for (QLatin1StringView key : {sessionKeys::idToken, sessionKeys::refreshToken}) {
        const QString stored = *store.getString(key);
        EXPECT_TRUE(DataProtection::isProtected(stored.toUtf8())) << stored.toStdString();
    }
    EXPECT_EQ(repository.restoreSession(), restored);
}

TEST_F(SessionTest, PersistingWithoutADisplayNameRemovesTheStoredOne) {
    MemoryPreferencesStore store;
    AuthRepository repository(store, protection);
    repository.persistSession(sampleUser());
    EXPECT_EQ(store.getString(sessionKeys::displayName), QStringLiteral("Ana Lima"));

    AuthUser refreshed = sampleUser();
    // Persisting again without a display name must erase the stored key, not leave the old name
    // behind.
    refreshed.displayName.reset();
    repository.persistSession(refreshed);
    EXPECT_FALSE(store.contains(sessionKeys::displayName));
    EXPECT_EQ(repository.restoreSession(), refreshed);
}

TEST_F(SessionTest, ClearingWipesTheWholeStoreTourFlagIncluded) {
    MemoryPreferencesStore store;
    // Written before the session, so the check below shows that clearSession removes keys beyond
    // the session's own.
    store.setBool(QStringLiteral("onboarding_dashboard_seen_v1"), true);
    AuthRepository repository(store, protection);
    repository.persistSession(sampleUser());
    repository.clearSession();
    EXPECT_TRUE(store.keys().isEmpty());
    EXPECT_EQ(repository.restoreSession(), std::nullopt);
}

TEST_F(SessionTest, StoreFailuresAreErrorsThatLeaveTheStoredSessionAlone) {
    {
        // The fourth write (the email) fails: the three before it stay, the rest never happen.
        FailingStore store(3);
        EXPECT_THROW(AuthRepository(store, protection).persistSession(sampleUser()),
                     SessionStoreError);
        EXPECT_EQ(store.keys().size(), 3);
        EXPECT_FALSE(store.contains(sessionKeys::email));
    }
    {
        // With no write allowed, clearing fails and every preloaded value remains, the uid
        // included.
        FailingStore store(0, clearSessionValues());
        EXPECT_THROW(AuthRepository(store, protection).clearSession(), SessionStoreError);
        EXPECT_EQ(store.getString(sessionKeys::uid), QStringLiteral("uid-1"));
    }
    {
        // Nothing is written, not even the clear fields, when the tokens cannot be protected.
        MemoryPreferencesStore store(clearSessionValues());
        RefusingProtection refusing;
        EXPECT_THROW(AuthRepository(store, refusing).persistSession(sampleUser()),
                     SessionStoreError);
        // The provider still reads the preloaded value, not the sample user's, so nothing was
        // overwritten.
        EXPECT_EQ(store.getString(sessionKeys::provider), QStringLiteral("apple.com"));
    }
}

TEST_F(SessionTest, WhatNoPreferenceReferencesAnyMoreIsDiscarded) {
    using Discarded = std::vector<QByteArray>;
    {
        // A refresh replaces both tokens; a sign-out drops the current ones.
        MemoryPreferencesStore store;
        ReferenceProtection references;
        AuthRepository repository(store, references);
        repository.persistSession(sampleUser());
        // The first persist has no earlier references to drop.
        EXPECT_EQ(references.discarded, Discarded{});
        repository.persistSession(sampleUser());
        // The second persist makes zvr1:3 and zvr1:4 and discards the pair they replace.
        EXPECT_EQ(references.discarded, (Discarded{"zvr1:1", "zvr1:2"}));
        repository.clearSession();
        // Clearing then discards the pair that was stored, 3 and 4.
        EXPECT_EQ(references.discarded, (Discarded{"zvr1:1", "zvr1:2", "zvr1:3", "zvr1:4"}));
    }
    {
        // The second token cannot be protected: the first one's entry goes again.
        MemoryPreferencesStore store;
        // With a limit of 1, the ID token's reference is made and the refresh token's protect
        // throws.
        ReferenceProtection references(1);
        EXPECT_THROW(AuthRepository(store, references).persistSession(sampleUser()),
                     SessionStoreError);
        EXPECT_EQ(references.discarded, Discarded{"zvr1:1"});
    }
    {
        // Only the ID token reached the file: it stays referenced, the refresh token's goes.
        FailingStore store(1);
        ReferenceProtection references;
        EXPECT_THROW(AuthRepository(store, references).persistSession(sampleUser()),
                     SessionStoreError);
        // zvr1:1 is still referenced by the store, so only zvr1:2 is discarded.
        EXPECT_EQ(store.getString(sessionKeys::idToken), QStringLiteral("zvr1:1"));
        EXPECT_EQ(references.discarded, Discarded{"zvr1:2"});
    }
}

TEST_F(SessionTest, AProtectedTokenThatNoLongerOpensIsAnErrorNotAnEmptySession) {
    MemoryPreferencesStore store;
    AuthRepository(store, protection).persistSession(sampleUser());
    const std::optional<PreferenceValue> before = store.value(sessionKeys::idToken);

    // Another key file: what a copy of the preferences to another account would see.
    SodiumDataProtection otherKey(dir.filePath(QStringLiteral("other/token.key")));
    // The call is made only for its effect on the other key file; its result is dropped.
    otherKey.protect("create the key");
    try {
        AuthRepository(store, otherKey).restoreSession();
        FAIL() << "restoring with the wrong key succeeded";
    } catch (const SessionStoreError& error) {
        EXPECT_STREQ(
            error.what(),
            "The saved sign-in could not be unlocked on this computer. Please sign in again.");
    }
    // The failed restore neither clears nor rewrites the token it could not open.
    EXPECT_EQ(store.value(sessionKeys::idToken), before);
}

// isExpiringSoon is true strictly inside the last 300 seconds: false at exactly 300 seconds before
// expiry, true at 299, and true at or past expiry.
TEST(AuthUserTest, ExpiringSoonFromFiveMinutesBeforeExpiry) {
    const AuthUser user = sampleUser();
    const struct {
        qint64 secondsBeforeExpiry;
        bool expiringSoon;
    } cases[] = {{3600, false}, {301, false}, {300, false}, {299, true}, {0, true}, {-10, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondsBeforeExpiry);
        EXPECT_EQ(user.isExpiringSoon(expiry.addSecs(-c.secondsBeforeExpiry)), c.expiringSoon);
    }
    // One millisecond past the margin already counts.
    EXPECT_TRUE(user.isExpiringSoon(expiry.addMSecs(-299'999)));
    // Exactly 300 000 ms before expiry is still outside the margin, so the comparison is strict.
    EXPECT_FALSE(user.isExpiringSoon(expiry.addMSecs(-300'000)));
}

} // namespace
