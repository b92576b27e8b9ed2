// Google and Apple sign-in end to end on the local stack, with headless Chromium as the system
// browser: the stand-in's authorization pages (answering at once, as set through its admin
// interface), its relay's redirect and, for Apple, the self-submitting form_post, the program's
// loopback listener, the stand-in's token endpoint (PKCE checked), the Auth emulator's
// signInWithIdp and the gateway's registration check.
#include "core/async/sync_wait.h"
#include "core/logging/log_handler.h"
#include "core/platform/command_browser.h"
#include "support/headless_chromium.h"
#include "support/qt_printers.h"
#include "support/stack_session.h"
#include "support/standin_admin.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

class BrowserSignInStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(test::HeadlessChromium::isAvailable(&error)) << error.toStdString();
        session = test::StackSession::open(&error);
        ASSERT_TRUE(session) << error.toStdString();
        admin = std::make_unique<test::StandinAdmin>(session->stack);
        Settings& settings = session->settings;
        settings.browserCommand = chromium.command();
        browser = createBrowser(settings.browserCommand);
        session->graph->makeBrowserSignIn(
            *browser, BrowserSignIn::Options{.relayUrl = settings.service.relayUrl,
                                             .google = settings.google,
                                             .apple = settings.apple});
    }

    void TearDown() override {
        chromium.closeAll();
        if (admin) {
            for (const char* provider : {"google", "apple"})
                admin->call("DELETE", u"/oauth/"_s + QString::fromLatin1(provider));
        }
    }

    AuthController& auth() { return *session->graph->controller; }

    // Sets the provider's automatic answer, then runs the controller's sign-in to its end.
    void signIn(const char* provider, const nlohmann::json& automaticAnswer) {
        admin->call("PUT", u"/oauth/"_s + QString::fromLatin1(provider), automaticAnswer);
        Task<void> running =
            QByteArray(provider) == "google" ? auth().signInWithGoogle() : auth().signInWithApple();
        listenerPort = session->graph->browserSignIn->waitingPort();
        syncWait(std::move(running), 90s);
    }

    // The title of the page the program answered the browser with.
    std::optional<QString> resultPageTitle() const {
        return chromium.pageTitle(u"http://127.0.0.1:%1/"_s.arg(listenerPort));
    }

    test::HeadlessChromium chromium;
    std::unique_ptr<test::StackSession> session;
    std::unique_ptr<test::StandinAdmin> admin;
    std::unique_ptr<Browser> browser;
    quint16 listenerPort = 0;
};

TEST_F(BrowserSignInStackTest, GoogleAndAppleSignInEndSignedInAndLogNoSecret) {
    struct Case {
        const char* provider;
        const char* identity;
        const char* uid;
        const char* providerId;
    };
    QTemporaryDir logDir;
    const QString logFile = logDir.filePath(u"zorvek.log"_s);
    ASSERT_TRUE(installLogging({.filePath = logFile, .writeConsole = false}));
    QStringList tokens;
    for (const Case& c : {Case{"google", "google-sub-1001", "google-photographer", "google.com"},
                          Case{"apple", "apple-sub-2002", "apple-photographer", "apple.com"}}) {
        SCOPED_TRACE(c.provider);
        signIn(c.provider, {{"identity", c.identity}});
        ASSERT_FALSE(auth().state().hasError()) << auth().state().error()->message.toStdString();
        ASSERT_TRUE(auth().currentUser());
        EXPECT_EQ(auth().currentUser()->uid, QString::fromLatin1(c.uid));
        EXPECT_EQ(auth().currentUser()->provider, QString::fromLatin1(c.providerId));
        const std::optional<AuthUser> stored = session->graph->repository.restoreSession();
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->uid, QString::fromLatin1(c.uid));
        EXPECT_EQ(resultPageTitle(), u"You\u2019re logged in"_s);
        EXPECT_TRUE(session->graph->profile.profile().has_value());
        tokens << stored->idToken << stored->refreshToken;
    }
    installLogging({.writeFile = false});

    QFile file(logFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(log.contains(
        u"[AuthRepository.persistSession] Session saved for uid google-photographer"_s));
    // No id_token (every one is a JWT, "eyJ..."), no code of either provider, no verifier, no
    // client secret, no refresh token.
    const QStringList secrets =
        QStringList{u"eyJ"_s,       u"4/local-"_s,       u"c.local-"_s,
                    u"1//local-"_s, u"code_verifier="_s, session->settings.google.clientSecret} +
        tokens;
    for (const QString& secret : secrets)
        EXPECT_FALSE(log.contains(secret)) << secret.toStdString();
}

TEST_F(BrowserSignInStackTest, CancellingOnTheConsentPageShowsTheSentence) {
    signIn("google", {{"error", "access_denied"}});
    ASSERT_TRUE(auth().state().hasError());
    EXPECT_EQ(auth().state().error()->message, u"Sign-in was cancelled."_s);
    EXPECT_FALSE(auth().currentUser().has_value());
    EXPECT_EQ(resultPageTitle(), u"Sign-in failed"_s);
}

TEST_F(BrowserSignInStackTest, AnIdentityTheServiceDoesNotKnowEndsOnTheLoginScreenSilently) {
    for (const auto& [provider, identity] :
         {std::pair{"google", "google-sub-9001"}, std::pair{"apple", "apple-sub-9002"}}) {
        SCOPED_TRACE(provider);
        signIn(provider, {{"identity", identity}});
        EXPECT_FALSE(auth().state().hasError());
        EXPECT_FALSE(auth().state().isLoading());
        EXPECT_FALSE(auth().currentUser().has_value());
        EXPECT_FALSE(session->graph->repository.restoreSession().has_value());
        EXPECT_EQ(resultPageTitle(), u"Failed to log in"_s);
    }
}

} // namespace
} // namespace zorvek
