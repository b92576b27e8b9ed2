/*
 * Exercises the login screen against the fake server and the recording browser. The tests cover
 * field messages on an empty submit, the buttons' wait while the stored session is restored, a
 * restore error shown in the banner, the Google and Apple browser flows with their local listener,
 * the password visibility toggle and a refused password sign-in. A plain test also pins down
 * friendlyError, which turns controller messages into banner text. The helpers read the banner
 * label, the login button's label only when it is drawn, and the button's progress ring.
 */
#include "auth_screen_fixture.h"
#include "core/async/async_error.h"
#include "core/platform/json_preferences_store.h"
#include "features/auth/controller/auth_controller.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/presentation/friendly_error.h"

#include <QColor>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace zorvek;
using namespace Qt::StringLiterals;

namespace {

class LoginScreenTest : public AuthScreenFixture {
protected:
    // Reads the label whatever the banner's visibility, so tests check visibility separately with
    // visible().
    QString bannerText() const {
        QQuickItem* banner = find("loginError");
        auto* label =
            banner ? banner->findChild<QQuickItem*>(QStringLiteral("errorBannerText")) : nullptr;
        return label ? label->property("text").toString() : QString();
    }

    QString loginButtonLabel() const {
        auto* label = find("loginButton")->findChild<QQuickItem*>(QStringLiteral("buttonLabel"));
        // While busy the label keeps its room but is not drawn.
        const bool drawn = label && label->property("color").value<QColor>().alpha() > 0;
        // An empty result therefore means either no label or a transparent one, e.g. alpha 0 while
        // the ring is shown.
        return drawn ? label->property("text").toString() : QString();
    }

    bool loginButtonShowsProgress() const {
        auto* ring = find("loginButton")->findChild<QQuickItem*>(QStringLiteral("buttonProgress"));
        return ring && ring->isVisible();
    }
};

// The 50 ms wait gives any stray request time to arrive before the server's log is checked for
// emptiness.
TEST_F(LoginScreenTest, EmptySubmitShowsBothMessagesAndCallsNothing) {
    show("LoginScreen");
    waitUntilRestored();
    EXPECT_EQ(text("loginHeading"), QStringLiteral("Log in"));
    EXPECT_TRUE(errorText("emailField").isEmpty());

    click("loginButton");
    EXPECT_EQ(errorText("emailField"), QStringLiteral("Email is required"));
    EXPECT_EQ(errorText("passwordField"), QStringLiteral("Password is required"));
    QTest::qWait(50);
    EXPECT_TRUE(firebase.requests().isEmpty());
    EXPECT_TRUE(container->authController().state().hasData()) << "no sign-in was started";
    EXPECT_FALSE(visible("loginError"));

    // Each field is judged on its own.
    setText("emailField", QStringLiteral("cleo@example.com"));
    // The email is filled but the password is not, so only the password message remains and still
    // nothing is sent.
    click("loginButton");
    EXPECT_TRUE(errorText("emailField").isEmpty());
    EXPECT_EQ(errorText("passwordField"), QStringLiteral("Password is required"));
    EXPECT_TRUE(firebase.requests().isEmpty());
}

TEST_F(LoginScreenTest, TheButtonsWaitWhileTheAuthStateIsLoading) {
    // The controller restores the stored session one event-loop turn after it is made; until
    // then the state is loading.
    show("LoginScreen", false);
    // This holds only because show did not wait for exposure, so no event-loop turn has passed
    // yet.
    ASSERT_TRUE(container->authController().state().isLoading());
    EXPECT_FALSE(enabled("loginButton"));
    EXPECT_TRUE(loginButtonShowsProgress());
    EXPECT_TRUE(loginButtonLabel().isEmpty());
    EXPECT_FALSE(enabled("forgotPasswordButton"));
    EXPECT_FALSE(enabled("googleButton"));
    EXPECT_FALSE(enabled("appleButton"));
    EXPECT_TRUE(enabled("emailField")) << "the fields stay usable";

    // Waiting for exposure runs the event loop, which lets the controller finish its restore.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    waitUntilRestored();
    EXPECT_TRUE(enabled("loginButton"));
    EXPECT_FALSE(loginButtonShowsProgress());
    EXPECT_EQ(loginButtonLabel(), QStringLiteral("Log in"));
    EXPECT_TRUE(enabled("forgotPasswordButton"));
    for (const char* name : {"googleButton", "appleButton"}) {
        EXPECT_TRUE(visible(name)) << name;
        EXPECT_TRUE(enabled(name)) << name;
    }
    EXPECT_EQ(text("googleButton"), QStringLiteral("Continue with Google"));
    EXPECT_EQ(text("appleButton"), QStringLiteral("Continue with Apple"));
}

TEST_F(LoginScreenTest, AnErrorStateShowsItsMessageInTheBanner) {
    // A stored session whose key is gone: the restore fails and the state is that error.
    {
        // The session is written in its own scope, so this store and protection are destroyed
        // before the container opens the same files.
        JsonPreferencesStore store(paths.preferencesFile());
        // Built from the same paths as the container's protection, so the key it writes is at
        // paths.keyFile().
        const auto protection = createSystemDataProtection(paths);
        AuthRepository(store, *protection)
            .persistSession(AuthUser{.uid = QStringLiteral("uid-1"),
                                     .email = QStringLiteral("cleo@example.com"),
                                     .provider = QStringLiteral("password"),
                                     .idToken = QStringLiteral("id"),
                                     .refreshToken = QStringLiteral("refresh"),
                                     .expiresAt = QDateTime::currentDateTime()});
    }
    // Removal must succeed, which proves the key was written there.
    ASSERT_TRUE(QFile::remove(paths.keyFile()));
    show("LoginScreen");
    waitUntilRestored();
    const AuthController::State& state = container->authController().state();
    ASSERT_TRUE(state.hasError());
    EXPECT_TRUE(visible("loginError"));
    EXPECT_EQ(bannerText(), state.error()->message);
    EXPECT_TRUE(enabled("loginButton"));
}

// Each browser sign-in opens an authorization URL whose state parameter begins with the local
// listener's port, and shows a ring on its button. Starting the other provider ends the first wait
// and frees its port.
TEST_F(LoginScreenTest, BrowserSignInButtonsShowTheirWaitAndCanStartAgain) {
    show("LoginScreen");
    waitUntilRestored();
    const auto busy = [this](const char* button) {
        auto* ring = find(button)->findChild<QQuickItem*>(QStringLiteral("socialButtonProgress"));
        return ring && ring->isVisible();
    };
    // Reads the port from the part of the state before the first colon, e.g. "54321:abc" gives
    // 54321. toUInt yields 0 when that part is not a number.
    const auto listenerPort = [this] {
        const QString state =
            QUrlQuery(browser->opened.last()).queryItemValue(u"state"_s, QUrl::FullyDecoded);
        return quint16(state.section(u':', 0, 0).toUInt());
    };
    click("googleButton");
    ASSERT_EQ(browser->opened.size(), 1);
    EXPECT_EQ(browser->opened.last().host(), u"accounts.test"_s);
    // Polled, not read at once, because the ring appears only after the event loop has run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return busy("googleButton"); }, 2000));
    EXPECT_FALSE(busy("appleButton"));
    EXPECT_TRUE(enabled("googleButton")) << "a closed browser tab must not lock the button";
    EXPECT_TRUE(enabled("loginButton")) << "the email form stays usable";
    // Kept so the test can later check that the Google listener has released this port.
    const quint16 firstPort = listenerPort();

    // The user closed the tab and goes for Apple instead: the Google wait ends.
    click("appleButton");
    ASSERT_EQ(browser->opened.size(), 2);
    EXPECT_EQ(browser->opened.last().host(), u"apple.test"_s);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return busy("appleButton") && !busy("googleButton"); }, 2000));
    // Binding a server to the first port succeeds only if nothing listens there any more.
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, firstPort)) << "the first port is free";
    probe.close();

    // Apple's answer without an id_token: the banner says so, and nothing waits any more.
    QTcpSocket relay;
    // Plays the redirect that reaches the listener: a raw GET with the issued state and an error
    // in place of a token.
    relay.connectToHost(QHostAddress::LocalHost, listenerPort());
    ASSERT_TRUE(relay.waitForConnected(2000));
    // The state is sent back percent-encoded, so its colon and any reserved characters survive
    // inside the query.
    const QString state =
        QUrlQuery(browser->opened.last()).queryItemValue(u"state"_s, QUrl::FullyDecoded);
    relay.write("GET /?state=" + QUrl::toPercentEncoding(state) +
                "&error=user_cancelled_authorize HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !busy("appleButton"); }, 5000));
    // Render once so the banner's visibility is current before it is read.
    window->grabWindow();
    EXPECT_TRUE(visible("loginError"));
    EXPECT_EQ(bannerText(), u"Sign-in was cancelled or failed. Please try again."_s);
}

TEST_F(LoginScreenTest, TheEyeButtonShowsAndHidesThePassword) {
    show("LoginScreen");
    waitUntilRestored();
    QQuickItem* password = find("passwordField");
    QQuickItem* toggle = find("obscureToggle");
    setText("passwordField", QStringLiteral("secret"));
    EXPECT_EQ(password->property("echoMode").toInt(), 2 /* TextInput.Password */);
    EXPECT_EQ(toggle->property("iconName").toString(), QStringLiteral("eye"));

    click("obscureToggle");
    EXPECT_EQ(password->property("echoMode").toInt(), 0 /* TextInput.Normal */);
    EXPECT_EQ(toggle->property("iconName").toString(), QStringLiteral("eye-off"));
    // displayText shows the real characters only in Normal mode, which is why it is read after the
    // first toggle and text is read after the second.
    EXPECT_EQ(password->property("displayText").toString(), QStringLiteral("secret"));

    click("obscureToggle");
    EXPECT_EQ(password->property("echoMode").toInt(), 2);
    EXPECT_EQ(password->property("text").toString(), QStringLiteral("secret"));
}

// friendlyError removes one leading "Exception: " including its space and is case-sensitive, e.g.
// "Exception: Exception: twice" becomes "Exception: twice". A null error gives the generic
// fallback, and an AsyncError is judged by its message.
TEST(FriendlyErrorTest, DropsOnlyALeadingExceptionPrefix) {
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"Exception: Invalid email or password.", "Invalid email or password."},
        {"Invalid email or password.", "Invalid email or password."},
        {"Exception: Exception: twice", "Exception: twice"},
        {"Exception:no space", "Exception:no space"},
        {"An Exception: inside", "An Exception: inside"},
        {"exception: lower case", "exception: lower case"},
        {"Exception: ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(friendlyError(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown));
    }
    EXPECT_EQ(friendlyError(nullptr), QStringLiteral("Something went wrong. Please try again."));
    const AsyncError error{.message = QStringLiteral("Exception: No internet connection.")};
    EXPECT_EQ(friendlyError(&error), QStringLiteral("No internet connection."));
}

// The refusal is delayed by 300 ms so the loading state can be seen between the click and the
// banner.
TEST_F(LoginScreenTest, AFailedSignInShowsTheControllersMessageInTheBanner) {
    test::FakeResponse refusal = test::FakeResponse::json(
        400, {{"error", {{"code", 400}, {"message", "INVALID_LOGIN_CREDENTIALS"}}}});
    refusal.delay = std::chrono::milliseconds(300);
    firebase.respondWith(refusal);
    show("LoginScreen");
    waitUntilRestored();

    // No format check here, and a password of spaces is a password.
    setText("emailField", QStringLiteral("  cleo@example  "));
    setText("passwordField", QStringLiteral("   "));
    click("loginButton");
    EXPECT_TRUE(errorText("emailField").isEmpty());
    EXPECT_TRUE(errorText("passwordField").isEmpty());
    // Rendering once applies the loading state to the buttons before they are read.
    window->grabWindow();
    EXPECT_TRUE(container->authController().state().isLoading());
    EXPECT_TRUE(loginButtonShowsProgress());
    EXPECT_FALSE(enabled("loginButton"));
    EXPECT_FALSE(enabled("forgotPasswordButton"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return visible("loginError"); }, 5000));
    EXPECT_EQ(bannerText(), QStringLiteral("Invalid email or password."));
    EXPECT_TRUE(enabled("loginButton"));
    const auto requests =
        firebase.requestsTo(QStringLiteral("/identitytoolkit/v1/accounts:signInWithPassword"));
    // Exactly one request, so the refusal is not retried.
    ASSERT_EQ(requests.size(), 1);
    // The email is sent trimmed but the password as typed, e.g. "  x@y  " becomes "x@y" while "
    // " stays three spaces.
    EXPECT_EQ(requests[0].jsonBody().value("email", ""), "cleo@example");
    EXPECT_EQ(requests[0].jsonBody().value("password", ""), "   ");
}

} // namespace
