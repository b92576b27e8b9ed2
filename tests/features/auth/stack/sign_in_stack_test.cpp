// Sign-in, the registration check, token refresh and password reset against the running local
// stack: the Firebase Authentication emulator and the gateway stand-in.
#include "core/async/sync_wait.h"
#include "core/logging/log_handler.h"
#include "support/fake_http_server.h"
#include "support/qt_printers.h"
#include "support/stack_session.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace std::chrono_literals;

// Each test opens its own session on the running stack through test::StackSession::open. If the
// stack cannot be reached, SetUp stops the test and prints the reason the session gave.
class SignInStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        session = test::StackSession::open(&error);
        ASSERT_TRUE(session) << error.toStdString();
    }

    AuthController& auth() { return *session->graph->controller; }

    // The sentence of the error state a sign-in ends in, or "" when it ends signed in.
    QString signInFailure(const QString& email, const QString& password) {
        syncWait(auth().signIn(email, password), 30s);
        // The state is read only after syncWait returns, so the sentence is the one the sign-in
        // ended in. An empty QString means it ended without an error, which is what the demo
        // user's test compares against.
        return auth().state().hasError() ? auth().state().error()->message : QString();
    }

    std::unique_ptr<test::StackSession> session;
};

TEST_F(SignInStackTest, TheDemoUserSignsInAndTheControllerHoldsIt) {
    ASSERT_EQ(signInFailure(session->demoEmail(), session->demoPassword()), QString());
    const std::optional<AuthUser> user = auth().currentUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->uid, session->demoUid());
    EXPECT_EQ(user->email, session->demoEmail());
    EXPECT_EQ(user->provider, QStringLiteral("password"));
    EXPECT_FALSE(user->idToken.isEmpty());
    // The account id is the signed-in uid, and the session the repository stored is the very
    // record the controller holds, tokens included.
    EXPECT_EQ(auth().accountId(), session->demoUid());
    EXPECT_EQ(session->graph->repository.restoreSession(), user);
    EXPECT_TRUE(session->graph->profile.profile().has_value());
}

TEST_F(SignInStackTest, RefusalsEndInTheirSentences) {
    struct Case {
        const char* name;
        const char* email;
        const char* password;
        const char* sentence;
    };
    const Case cases[] = {
        {"wrong password", "demo@zorvek.test", "not-the-password", "Invalid email or password."},
        {"unknown address", "nobody@zorvek.test", "whatever-1", "Invalid email or password."},
        {"disabled account", "disabled@zorvek.test", "disabled-password",
         "This account has been disabled. Please contact support."},
        {"not a customer of the service", "stranger@zorvek.test", "stranger-password",
         "Failed to log in. This email is not registered yet."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag is written again before every case. The empty store checked after the loop
        // therefore shows that the last case, the stranger's refused registration, cleared it, not
        // an earlier case.
        session->store.setBool(QStringLiteral("onboarding_dashboard_seen_v1"), true);
        EXPECT_EQ(signInFailure(QString::fromUtf8(c.email), QString::fromUtf8(c.password)),
                  QString::fromUtf8(c.sentence));
        // No refusal leaves a stored session, not even the one that got past the password check.
        EXPECT_FALSE(session->graph->repository.restoreSession().has_value());
    }
    // The refused registration cleared the whole store; the refused user is still current.
    EXPECT_TRUE(session->store.keys().isEmpty());
    ASSERT_TRUE(auth().currentUser());
    EXPECT_EQ(auth().currentUser()->email, QStringLiteral("stranger@zorvek.test"));
}

TEST_F(SignInStackTest, AnUnreachableStackReadsAsNoConnection) {
    // Both the identity toolkit and the gateway point at the address built from
    // test::closedPort(), while the relay URL is kept. The offline graph shares the live session's
    // store and protection.
    const QUrl closed(QStringLiteral("http://127.0.0.1:%1").arg(test::closedPort()));
    Settings::Firebase firebase = session->settings.firebase;
    firebase.identityToolkitBaseUrl = closed;
    test::AuthGraph offline(session->store, *session->protection, firebase,
                            ApiConstants(closed, session->settings.service.relayUrl));
    AuthController& controller = offline.makeController();
    syncWait(controller.signIn(session->demoEmail(), session->demoPassword()), 30s);
    ASSERT_TRUE(controller.state().hasError());
    EXPECT_EQ(controller.state().error()->message,
              QStringLiteral("No internet connection. Please check your network."));

    // A gateway call with someone signed in.
    ASSERT_TRUE(session->signInDemo());
    // Hands the offline controller the user signed in on the live stack. The users call then goes
    // out with a signed-in user to the closed gateway address, and it ends in the network error
    // with the gateway's own sentence, not the sign-in one.
    controller.updateUser(*auth().currentUser());
    const ApiResponse<UserModel> profile = syncWait(offline.users.getUser(), 30s);
    EXPECT_EQ(profile, ApiResponse<UserModel>::networkError());
    EXPECT_EQ(profile.errorMessage,
              QStringLiteral("Unable to reach the server. Check your internet connection."));
}

TEST_F(SignInStackTest, APasswordResetCompletesForKnownAndUnknownAddresses) {
    // A known and an unknown address must both complete without throwing.
    for (const char* email : {"demo@zorvek.test", "nobody-here@zorvek.test"}) {
        SCOPED_TRACE(email);
        EXPECT_NO_THROW(
            syncWait(session->graph->repository.sendPasswordReset(QString::fromUtf8(email)), 30s));
    }
}

TEST_F(SignInStackTest, ATokenAboutToExpireIsRefreshedBeforeTheGatewayCall) {
    ASSERT_TRUE(session->signInDemo());
    const AuthUser signedIn = *auth().currentUser();
    const QDateTime realNow = QDateTime::currentDateTime();

    // Six minutes left: the call goes out with the token as it is.
    session->graph->clock = [&] { return signedIn.expiresAt.addSecs(-6 * 60); };
    // With the injected clock six minutes before expiry, the record is left unchanged; at four
    // minutes it is refreshed. The refresh margin therefore lies between four and six minutes.
    ASSERT_TRUE(syncWait(session->graph->users.getUser(), 30s).isSuccess());
    EXPECT_EQ(auth().currentUser(), signedIn);

    // Four minutes left: one refresh first, whose record is current and stored.
    const QDateTime fourMinutesLeft = signedIn.expiresAt.addSecs(-4 * 60);
    session->graph->clock = [&] { return fourMinutesLeft; };
    const ApiResponse<UserModel> profile = syncWait(session->graph->users.getUser(), 30s);
    EXPECT_TRUE(profile.isSuccess()) << profile.toString().toStdString();
    const AuthUser refreshed = *auth().currentUser();
    EXPECT_EQ(refreshed.uid, signedIn.uid);
    EXPECT_EQ(refreshed.email, signedIn.email);
    // The new expiry counts from the injected clock, not the real one: fourMinutesLeft plus 3600
    // seconds, which is 56 minutes after the old expiry.
    EXPECT_EQ(refreshed.expiresAt, fourMinutesLeft.addSecs(3600));
    EXPECT_EQ(session->graph->repository.restoreSession(), refreshed);
    // The injected clock replaces only the graph's notion of now; the real clock has kept moving
    // forward.
    EXPECT_GE(realNow.secsTo(QDateTime::currentDateTime()), 0);
}

TEST_F(SignInStackTest, TheLogOfASignInARefreshAndAProfileReadHoldsNoSecret) {
    QTemporaryDir logDir;
    const QString logFile = logDir.filePath(QStringLiteral("zorvek.log"));
    ASSERT_TRUE(installLogging({.filePath = logFile, .writeConsole = false}));

    const bool signedIn = session->signInDemo();
    std::optional<AuthUser> first = auth().currentUser();
    // Sixty seconds before expiry falls inside the refresh margin, so the profile read refreshes
    // first and second gets a new token pair. The if keeps first from being dereferenced when
    // sign-in failed.
    if (signedIn) {
        const QDateTime almostExpired = first->expiresAt.addSecs(-60);
        session->graph->clock = [almostExpired] { return almostExpired; };
        syncWait(session->graph->users.getUser(), 30s);
    }
    std::optional<AuthUser> second = auth().currentUser();
    // File logging is switched off before any assertion, so it is off even when an assertion below
    // ends the test.
    installLogging({.writeFile = false});
    ASSERT_TRUE(signedIn);
    ASSERT_TRUE(first && second);
    ASSERT_NE(first->expiresAt, second->expiresAt) << "the token was not refreshed";

    // The portfolio password the profile carried, read past the log.
    const HttpResponse raw = syncWait(
        session->graph->client.send(HttpRequest{
            .url = ApiConstants(session->settings.service.gatewayBaseUrl, QUrl()).userProfile()}),
        30s);
    // Parsed with exceptions off, a body that is not JSON gives a discarded value. Its contains is
    // false, so the assertion prints the body instead of throwing.
    const nlohmann::json profile =
        nlohmann::json::parse(raw.body.cbegin(), raw.body.cend(), nullptr, false);
    ASSERT_TRUE(profile.contains("data")) << raw.body.toStdString();
    const QString portfolioPassword =
        QString::fromStdString(profile["data"]["portofolio"]["password"].get<std::string>());
    ASSERT_FALSE(portfolioPassword.isEmpty());

    QFile file(logFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    // The request line and the persist line must both be present, so the absence checks below run
    // against a log that actually recorded this flow.
    EXPECT_TRUE(log.contains(QStringLiteral("GET user/single")));
    EXPECT_TRUE(log.contains(QStringLiteral("[AuthRepository.persistSession]")));
    for (const QString& secret :
         {first->idToken, first->refreshToken, second->idToken, second->refreshToken,
          session->demoPassword(), portfolioPassword}) {
        EXPECT_FALSE(log.contains(secret)) << "the log holds " << secret.toStdString();
    }
    // Catches any authorization header written out with its token, whether or not that token is
    // one of those listed above.
    EXPECT_FALSE(log.contains(QStringLiteral("Bearer ey")));
}

} // namespace
} // namespace zorvek
