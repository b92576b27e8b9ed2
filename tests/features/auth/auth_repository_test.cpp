#include "core/async/sync_wait.h"
#include "core/logging/log_redactor.h"
#include "core/network/http_error.h"
#include "core/network/json_decode_error.h"
#include "core/platform/memory_preferences_store.h"
#include "core/platform/sodium_data_protection.h"
#include "features/auth/data/auth_error.h"
#include "features/auth/data/auth_repository.h"
#include "support/fake_http_server.h"
#include "support/log_recorder.h"
#include "support/qt_printers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::FakeResponse;

const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'750'000'000'000);

json firebaseError(const char* code) {
    return {{"error", {{"code", 400}, {"message", code}, {"errors", json::array()}}}};
}

class AuthRepositoryTest : public ::testing::Test {
protected:
    Settings::Firebase firebaseAt(const QUrl& base) const {
        return Settings::Firebase{
            .apiKey = QStringLiteral("AIzaTestKey-0123456789abcdefghijklmnopq"),
            .identityToolkitBaseUrl = QUrl(base.toString() + QStringLiteral("/identitytoolkit")),
            .secureTokenBaseUrl = QUrl(base.toString() + QStringLiteral("/securetoken")),
        };
    }

    AuthRepository repositoryAt(const QUrl& base) {
        return AuthRepository(store, protection, firebaseAt(base), [] { return now; });
    }

    // The sentence a sign-in fails with, or "" when it succeeds.
    QString signInFailure(AuthRepository& repository) {
        try {
            syncWait(
                repository.signIn(QStringLiteral("demo@zorvek.test"), QStringLiteral("pw-4471")),
                20s);
        } catch (const AuthError& error) {
            return QString::fromUtf8(error.what());
        }
        return QString();
    }

    test::FakeHttpServer firebase;
    QTemporaryDir dir;
    MemoryPreferencesStore store;
    SodiumDataProtection protection{dir.filePath(QStringLiteral("token.key"))};
};

TEST_F(AuthRepositoryTest, SignInSendsTheCredentialsAndBuildsThePasswordRecord) {
    firebase.respondWith(FakeResponse::json(200, {{"localId", "uid-42"},
                                                  {"email", "demo@zorvek.test"},
                                                  {"idToken", "id-token-sign-in-5521"},
                                                  {"refreshToken", "refresh-token-sign-in-8812"},
                                                  {"expiresIn", "3600"},
                                                  {"registered", true}}));
    AuthRepository repository = repositoryAt(firebase.baseUrl());
    const AuthUser user = syncWait(
        repository.signIn(QStringLiteral("demo@zorvek.test"), QStringLiteral("pw-4471")), 20s);

    EXPECT_EQ(user, (AuthUser{.uid = QStringLiteral("uid-42"),
                              .email = QStringLiteral("demo@zorvek.test"),
                              .provider = QStringLiteral("password"),
                              .idToken = QStringLiteral("id-token-sign-in-5521"),
                              .refreshToken = QStringLiteral("refresh-token-sign-in-8812"),
                              .expiresAt = now.addSecs(3600)}));
    ASSERT_EQ(firebase.requests().size(), 1);
    const test::RecordedRequest& sent = firebase.requests()[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, QStringLiteral("/identitytoolkit/v1/accounts:signInWithPassword"));
    EXPECT_EQ(sent.query,
              (QList<std::pair<QString, QString>>{{QStringLiteral("key"), firebaseAt({}).apiKey}}));
    EXPECT_EQ(sent.jsonBody(), (json{{"email", "demo@zorvek.test"},
                                     {"password", "pw-4471"},
                                     {"returnSecureToken", true}}));
    EXPECT_FALSE(sent.hasHeader("Authorization"));
    EXPECT_FALSE(sent.hasHeader("FirebaseUID"));
    // Nothing is stored before the service has confirmed the account.
    EXPECT_TRUE(store.keys().isEmpty());
    // Both tokens are withheld from every later log line.
    EXPECT_EQ(redact(QStringLiteral("got id-token-sign-in-5521 and refresh-token-sign-in-8812")),
              QStringLiteral("got [withheld] and [withheld]"));
}

TEST_F(AuthRepositoryTest, SignInKeepsADisplayNameWhenFirebaseSendsOne) {
    firebase.respondWith(FakeResponse::json(200, {{"localId", "uid-42"},
                                                  {"email", "demo@zorvek.test"},
                                                  {"displayName", "Demo Photographer"},
                                                  {"idToken", "id-1234"},
                                                  {"refreshToken", "refresh-1234"},
                                                  {"expiresIn", "60"}}));
    AuthRepository repository = repositoryAt(firebase.baseUrl());
    const AuthUser user =
        syncWait(repository.signIn(QStringLiteral("demo@zorvek.test"), QStringLiteral("pw")), 20s);
    EXPECT_EQ(user.displayName, QStringLiteral("Demo Photographer"));
    EXPECT_EQ(user.expiresAt, now.addSecs(60));
}

TEST_F(AuthRepositoryTest, SignInFailuresBecomeTheSentenceOfTheErrorTable) {
    const json valid = {{"localId", "u"},
                        {"email", "e@x"},
                        {"idToken", "id-1234"},
                        {"refreshToken", "r-1234"},
                        {"expiresIn", "3600"}};
    json withoutLocalId = valid;
    withoutLocalId.erase("localId");
    json lifetimeNotText = valid;
    lifetimeNotText["expiresIn"] = 3600;
    json lifetimeNotANumber = valid;
    lifetimeNotANumber["expiresIn"] = "an hour";
    // Seconds enough to carry the expiry past any date a clock can hold.
    json lifetimeOverflowing = valid;
    lifetimeOverflowing["expiresIn"] = "9223372036854775807";

    struct Case {
        const char* name;
        FakeResponse answer;
        const char* sentence;
        const char* code; // the code the console names; nullptr when none is written
    };
    const Case cases[] = {
        {"wrong credentials", FakeResponse::json(400, firebaseError("INVALID_LOGIN_CREDENTIALS")),
         "Invalid email or password.", "INVALID_LOGIN_CREDENTIALS"},
        {"unknown email", FakeResponse::json(400, firebaseError("EMAIL_NOT_FOUND")),
         "Invalid email or password.", "EMAIL_NOT_FOUND"},
        {"wrong password", FakeResponse::json(400, firebaseError("INVALID_PASSWORD")),
         "Invalid email or password.", "INVALID_PASSWORD"},
        {"disabled", FakeResponse::json(400, firebaseError("USER_DISABLED")),
         "This account has been disabled. Please contact support.", "USER_DISABLED"},
        {"bad address", FakeResponse::json(400, firebaseError("INVALID_EMAIL")),
         "Please enter a valid email address.", "INVALID_EMAIL"},
        {"too many", FakeResponse::json(400, firebaseError("TOO_MANY_ATTEMPTS_TRY_LATER")),
         "Too many attempts. Please try again later.", "TOO_MANY_ATTEMPTS_TRY_LATER"},
        {"reset limit", FakeResponse::json(400, firebaseError("RESET_PASSWORD_EXCEED_LIMIT")),
         "Too many attempts. Please try again later.", "RESET_PASSWORD_EXCEED_LIMIT"},
        {"network code", FakeResponse::json(400, firebaseError("NETWORK_REQUEST_FAILED")),
         "No internet connection. Please check your network.", "NETWORK_REQUEST_FAILED"},
        {"code with an explanation is no match",
         FakeResponse::json(400, firebaseError("TOO_MANY_ATTEMPTS_TRY_LATER : Access to this "
                                               "account has been temporarily disabled")),
         "Something went wrong. Please try again.",
         "TOO_MANY_ATTEMPTS_TRY_LATER : Access to this account has been temporarily disabled"},
        {"error as text", FakeResponse::json(400, {{"error", "INVALID_PASSWORD"}}),
         "Something went wrong. Please try again.", "null"},
        {"html", FakeResponse::text(503, "<html>down</html>"),
         "Something went wrong. Please try again.", "null"},
        {"dropped connection", FakeResponse::drop(),
         "No internet connection. Please check your network.", "null"},
        {"no localId", FakeResponse::json(200, withoutLocalId),
         "Something went wrong. Please try again.", nullptr},
        {"expiresIn a number", FakeResponse::json(200, lifetimeNotText),
         "Something went wrong. Please try again.", nullptr},
        {"expiresIn not seconds", FakeResponse::json(200, lifetimeNotANumber),
         "Something went wrong. Please try again.", nullptr},
        {"expiresIn beyond any token's life", FakeResponse::json(200, lifetimeOverflowing),
         "Something went wrong. Please try again.", nullptr},
        {"answer not JSON", FakeResponse::text(200, "ok"),
         "Something went wrong. Please try again.", nullptr},
    };
    AuthRepository repository = repositoryAt(firebase.baseUrl());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        firebase.respondWith(c.answer);
        test::LogRecorder log;
        EXPECT_EQ(signInFailure(repository), QString::fromUtf8(c.sentence));
        const QStringList console = log.messages(QStringLiteral("zorvek.console"));
        ASSERT_FALSE(console.isEmpty());
        if (c.code != nullptr) {
            ASSERT_EQ(console.size(), 2) << console.join(u'|').toStdString();
            EXPECT_TRUE(console[0].startsWith(QStringLiteral("[AuthRepository.signIn] ")));
            EXPECT_FALSE(console[0].contains(QStringLiteral("pw-4471")));
            EXPECT_FALSE(console[0].contains(firebaseAt({}).apiKey));
            EXPECT_EQ(console[1], QStringLiteral("[AuthRepository] Firebase error code: ") +
                                      QString::fromUtf8(c.code));
        } else {
            ASSERT_EQ(console.size(), 1);
            EXPECT_TRUE(
                console[0].startsWith(QStringLiteral("[AuthRepository.signIn] unexpected error: ")))
                << console[0].toStdString();
        }
    }
}

TEST_F(AuthRepositoryTest, SignInWithNoServerReadsAsNoConnection) {
    AuthRepository repository =
        repositoryAt(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(test::closedPort())));
    EXPECT_EQ(signInFailure(repository),
              QStringLiteral("No internet connection. Please check your network."));
}

TEST_F(AuthRepositoryTest, RefreshSendsTheRefreshTokenAndKeepsWhoTheUserIs) {
    firebase.respondWith(FakeResponse::json(200, {{"user_id", "uid-new"},
                                                  {"id_token", "id-token-refreshed-3391"},
                                                  {"refresh_token", "refresh-token-refreshed-2290"},
                                                  {"expires_in", "3600"},
                                                  {"token_type", "Bearer"}}));
    AuthRepository repository = repositoryAt(firebase.baseUrl());
    const AuthUser old{.uid = QStringLiteral("uid-old"),
                       .email = QStringLiteral("demo@zorvek.test"),
                       .displayName = QStringLiteral("Demo"),
                       .provider = QStringLiteral("google.com"),
                       .idToken = QStringLiteral("id-old"),
                       .refreshToken = QStringLiteral("refresh/old+token"),
                       .expiresAt = now};
    const AuthUser refreshed = syncWait(repository.refresh(old), 20s);
    EXPECT_EQ(refreshed, (AuthUser{.uid = QStringLiteral("uid-new"),
                                   .email = old.email,
                                   .displayName = old.displayName,
                                   .provider = old.provider,
                                   .idToken = QStringLiteral("id-token-refreshed-3391"),
                                   .refreshToken = QStringLiteral("refresh-token-refreshed-2290"),
                                   .expiresAt = now.addSecs(3600)}));
    ASSERT_EQ(firebase.requests().size(), 1);
    const test::RecordedRequest& sent = firebase.requests()[0];
    EXPECT_EQ(sent.path, QStringLiteral("/securetoken/v1/token"));
    EXPECT_EQ(sent.query.value(0).first, QStringLiteral("key"));
    EXPECT_EQ(sent.header("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(sent.body, "grant_type=refresh_token&refresh_token=refresh%2Fold%2Btoken");
    EXPECT_EQ(redact(QStringLiteral("refresh-token-refreshed-2290")), QStringLiteral("[withheld]"));
}

TEST_F(AuthRepositoryTest, RefreshFailuresComeAsTheyAre) {
    AuthRepository repository = repositoryAt(firebase.baseUrl());
    const AuthUser old{.uid = QStringLiteral("u"), .refreshToken = QStringLiteral("r-1234")};
    firebase.respondWith(FakeResponse::json(400, firebaseError("TOKEN_EXPIRED")));
    try {
        syncWait(repository.refresh(old), 20s);
        ADD_FAILURE() << "refresh succeeded";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.response().status, 400);
        EXPECT_EQ(error.response().failure, HttpFailureKind::badResponse);
    }
    firebase.respondWith(FakeResponse::json(200, {{"user_id", "u"}, {"id_token", "i"}}));
    EXPECT_THROW(syncWait(repository.refresh(old), 20s), JsonDecodeError);
}

TEST_F(AuthRepositoryTest, PasswordResetAnswersAnUnknownAddressLikeAKnownOne) {
    AuthRepository repository = repositoryAt(firebase.baseUrl());
    const auto reset = [&] {
        syncWait(repository.sendPasswordReset(QStringLiteral("someone@zorvek.test")), 20s);
    };
    firebase.respondWith(FakeResponse::json(200, {{"email", "someone@zorvek.test"}}));
    EXPECT_NO_THROW(reset());
    {
        test::LogRecorder log;
        firebase.respondWith(FakeResponse::json(400, firebaseError("EMAIL_NOT_FOUND")));
        EXPECT_NO_THROW(reset());
        EXPECT_TRUE(log.messages(QStringLiteral("zorvek.console")).isEmpty());
    }
    ASSERT_EQ(firebase.requests().size(), 2);
    EXPECT_EQ(firebase.requests()[0].path,
              QStringLiteral("/identitytoolkit/v1/accounts:sendOobCode"));
    EXPECT_EQ(firebase.requests()[0].jsonBody(),
              (json{{"requestType", "PASSWORD_RESET"}, {"email", "someone@zorvek.test"}}));

    test::LogRecorder log;
    firebase.respondWith(FakeResponse::json(400, firebaseError("RESET_PASSWORD_EXCEED_LIMIT")));
    try {
        reset();
        ADD_FAILURE() << "reset succeeded";
    } catch (const AuthError& error) {
        EXPECT_STREQ(error.what(), "Too many attempts. Please try again later.");
    }
    const QStringList console = log.messages(QStringLiteral("zorvek.console"));
    ASSERT_EQ(console.size(), 2);
    EXPECT_TRUE(console[0].startsWith(QStringLiteral("[AuthRepository.sendPasswordReset] ")));
}

} // namespace
} // namespace zorvek
