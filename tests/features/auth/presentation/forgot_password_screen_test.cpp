/*
 * Drives the forgot-password screen through the fixture. The tests cover email validation before
 * any request, submission by button or Enter, the confirmation after an answer, the busy state of
 * the send button, and opening and closing the page over the login screen. The fake server answers
 * on the sendOobCode path, and the tests count its recorded requests to prove what was or was not
 * sent. The helpers read the error banner, the progress ring and the button's enabled state to
 * tell when a request is running.
 */
#include "auth_screen_fixture.h"
#include "features/auth/controller/auth_controller.h"
#include "support/log_recorder.h"

#include <QColor>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

using namespace zorvek;
using namespace std::chrono_literals;

namespace {

// The path the reset request is posted to, under the identitytoolkit base URL the fixture's
// settings point at the fake server.
const QString resetPath = QStringLiteral("/identitytoolkit/v1/accounts:sendOobCode");
// The description text before any answer. Its switch to afterText is the sign that an answer
// arrived and the form was replaced.
const QString beforeText = QStringLiteral("Enter the email address linked to your account and "
                                          "we'll send you instructions to reset your password");
const QString afterText = QStringLiteral(
    "If an account exists for that email, we've sent instructions to reset your password");

// Builds a Firebase-style 400 answer carrying the given code, e.g.
// {"error":{"code":400,"message":"EMAIL_NOT_FOUND"}}.
test::FakeResponse firebaseError(const char* code) {
    return test::FakeResponse::json(400, {{"error", {{"code", 400}, {"message", code}}}});
}

class ForgotPasswordScreenTest : public AuthScreenFixture {
protected:
    // Returns empty when the banner is absent or hidden, so label text left behind a hidden banner
    // does not count.
    QString bannerText() const {
        QQuickItem* banner = find("resetError");
        auto* label =
            banner ? banner->findChild<QQuickItem*>(QStringLiteral("errorBannerText")) : nullptr;
        return label && banner->isVisible() ? label->property("text").toString() : QString();
    }

    // Busy needs the ring shown and the button disabled together, so either one alone reads as
    // idle.
    bool busy() const {
        auto* ring = find("sendInstructionsButton")
                         ->findChild<QQuickItem*>(QStringLiteral("buttonProgress"));
        return ring && ring->isVisible() && !enabled("sendInstructionsButton");
    }

    // Polls for up to five seconds. For input rejected before sending, it returns true at once.
    bool waitUntilIdle() const {
        return QTest::qWaitFor([&] { return !busy(); }, 5000);
    }
};

// Every server answer is a rate-limit error, so the banner appearing for a valid address proves
// that a request went out and its answer came back.
TEST_F(ForgotPasswordScreenTest, TheEmailMustLookLikeAnAddressBeforeAnythingIsSent) {
    firebase.respondWith(firebaseError("RESET_PASSWORD_EXCEED_LIMIT"));
    show("ForgotPasswordScreen");
    EXPECT_EQ(text("forgotPasswordHeading"), QStringLiteral("Forgot password"));
    EXPECT_EQ(text("forgotPasswordDescription"), beforeText);

    const struct {
        const char* typed;
        const char* fieldError; // "" when the address passes
        const char* sent;       // the address the request carries
    } cases[] = {
        {"", "Email is required", ""},
        {"  \t ", "Email is required", ""},
        {"cleo@example", "Enter a valid email address", ""},
        {"cleo.example.com", "Enter a valid email address", ""},
        {"@example.com", "Enter a valid email address", ""},
        {"cleo@.com", "Enter a valid email address", ""},
        {"cleo@example.", "Enter a valid email address", ""},
        {"cleo@@example.com", "Enter a valid email address", ""},
        {"cl eo@example.com", "Enter a valid email address", ""},
        {"cleo@exa mple.com", "Enter a valid email address", ""},
        {"cleo@example.com", "", "cleo@example.com"},
        {"  cleo@example.com\t", "", "cleo@example.com"},
        {"c@e.x", "", "c@e.x"},
        {"first.last+tag@mail.example.co.uk", "", "first.last+tag@mail.example.co.uk"},
    };
    // Running total of accepted cases. Over the 14 cases it reaches 4, one for each address with
    // no field error.
    qsizetype expectedRequests = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        setText("resetEmailField", QString::fromUtf8(c.typed));
        click("sendInstructionsButton");
        // Waiting for idle lets either the validation or the request settle before the field error
        // is read.
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_EQ(errorText("resetEmailField"), QString::fromUtf8(c.fieldError));
        // An empty field error means the address passed, so exactly one more request must arrive,
        // carrying the trimmed address and the PASSWORD_RESET type.
        if (*c.fieldError == '\0') {
            ++expectedRequests;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return firebase.requestsTo(resetPath).size() == expectedRequests; }, 5000));
            const auto body = firebase.requestsTo(resetPath).constLast().jsonBody();
            EXPECT_EQ(body.value("email", ""), c.sent);
            EXPECT_EQ(body.value("requestType", ""), "PASSWORD_RESET");
            EXPECT_EQ(bannerText(), QStringLiteral("Too many attempts. Please try again later."));
        }
        // Checked for every case, so a rejected address that still reached the server fails here.
        EXPECT_EQ(firebase.requestsTo(resetPath).size(), expectedRequests);
    }
}

// Return in the field submits the same way the button does: the first press only shows the format
// error, and the second, once the address is complete, sends it.
TEST_F(ForgotPasswordScreenTest, TheEnterKeySubmits) {
    show("ForgotPasswordScreen");
    // Focus must be on the field for type() to reach it, since key clicks go to the focused item.
    find("resetEmailField")->forceActiveFocus();
    type(QStringLiteral("cleo@example"));
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_EQ(errorText("resetEmailField"), QStringLiteral("Enter a valid email address"));
    type(QStringLiteral(".com"));
    QTest::keyClick(window.get(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !firebase.requestsTo(resetPath).isEmpty(); }, 5000));
    EXPECT_EQ(firebase.requestsTo(resetPath).constFirst().jsonBody().value("email", ""),
              "cleo@example.com");
}

TEST_F(ForgotPasswordScreenTest, ASentRequestLeavesOnlyTheConfirmationAndTheWayBack) {
    // An address without an account is confirmed like any other.
    const struct {
        const char* name;
        test::FakeResponse answer;
    } cases[] = {{"known address", test::FakeResponse::json(200, {{"email", "cleo@example.com"}})},
                 {"unknown address", firebaseError("EMAIL_NOT_FOUND")}};
    // Each iteration calls show again, so a new view model and page start from beforeText.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        firebase.respondWith(c.answer);
        show("ForgotPasswordScreen");
        setText("resetEmailField", QStringLiteral("cleo@example.com"));
        click("sendInstructionsButton");
        // The description switching to afterText marks the answer. The form items then read as
        // hidden, and visible() would also report hidden if they were removed.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return text("forgotPasswordDescription") == afterText; }, 5000));
        EXPECT_EQ(text("forgotPasswordHeading"), QStringLiteral("Forgot password"));
        EXPECT_FALSE(visible("resetEmailField"));
        EXPECT_FALSE(visible("sendInstructionsButton"));
        EXPECT_FALSE(visible("resetError"));
        EXPECT_TRUE(visible("backToLoginButton"));
    }
}

// The 300 ms delay keeps the request running long enough for the busy state to be read right after
// the click.
TEST_F(ForgotPasswordScreenTest, TheButtonIsBusyUntilTheAnswerAndAFailureShowsItsMessage) {
    test::FakeResponse slowFailure = firebaseError("TOO_MANY_ATTEMPTS_TRY_LATER");
    slowFailure.delay = 300ms;
    firebase.respondWith(slowFailure);
    show("ForgotPasswordScreen");
    setText("resetEmailField", QStringLiteral("cleo@example.com"));
    click("sendInstructionsButton");
    // Rendering once lets the bindings apply the busy state before it is read.
    window->grabWindow();
    EXPECT_TRUE(busy());
    auto* label =
        find("sendInstructionsButton")->findChild<QQuickItem*>(QStringLiteral("buttonLabel"));
    EXPECT_EQ(label->property("color").value<QColor>().alpha(), 0)
        << "the ring stands in for the label";

    // A failure keeps the form and beforeText, unlike the answers in the previous test, which both
    // replace them.
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_GT(label->property("color").value<QColor>().alpha(), 0);
    EXPECT_EQ(bannerText(), QStringLiteral("Too many attempts. Please try again later."));
    EXPECT_EQ(text("forgotPasswordDescription"), beforeText);

    // Trying again clears the old banner while the new request runs.
    click("sendInstructionsButton");
    // The address is still in the field, so the second click sends again, and the server again
    // answers with the delayed failure.
    window->grabWindow();
    EXPECT_TRUE(busy());
    EXPECT_FALSE(visible("resetError"));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_TRUE(visible("resetError"));
}

// The page is reached from the login screen and found by its objectName. Closing it takes it out
// of the item tree, which the wait for a null find checks.
TEST_F(ForgotPasswordScreenTest, OpensAboveTheLoginScreenAndBackReturnsToIt) {
    show("LoginScreen");
    waitUntilRestored();
    setText("emailField", QStringLiteral("typed@before.com"));
    click("forgotPasswordButton");
    ASSERT_TRUE(visible("forgotPasswordScreen"));
    EXPECT_FALSE(visible("loginForm"));
    // The reset field does not take over the address typed on the login screen.
    EXPECT_TRUE(text("resetEmailField").isEmpty());

    click("backToLoginButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("forgotPasswordScreen") == nullptr; }, 5000));
    EXPECT_TRUE(visible("loginForm"));
    // The login form's email survives the round trip, so the page opens over the form instead of
    // replacing it.
    EXPECT_EQ(text("emailField"), QStringLiteral("typed@before.com"));

    // Opened anew, the page starts afresh.
    click("forgotPasswordButton");
    // Read right after the click, so a page that kept its earlier state would fail here.
    EXPECT_EQ(text("forgotPasswordDescription"), beforeText);
}

// Both outcomes are tried, each answered after 300 ms, so the answer arrives after the page has
// already been closed.
TEST_F(ForgotPasswordScreenTest, ClosingThePageWhileItsRequestRunsLeavesNothingToUpdate) {
    for (const char* outcome : {"success", "failure"}) {
        SCOPED_TRACE(outcome);
        test::FakeResponse answer = std::string_view(outcome) == "success"
                                        ? test::FakeResponse::json(200, nlohmann::json::object())
                                        : firebaseError("USER_DISABLED");
        answer.delay = 300ms;
        firebase.respondWith(answer);
        // show replaces the window and view model, but the container and its controller state
        // carry over between the two iterations.
        show("LoginScreen");
        waitUntilRestored();
        test::LogRecorder log;
        // Counted from the current total, since the server keeps the requests of the first
        // iteration.
        const qsizetype before = firebase.requestsTo(resetPath).size();

        click("forgotPasswordButton");
        setText("resetEmailField", QStringLiteral("cleo@example.com"));
        click("sendInstructionsButton");
        ASSERT_TRUE(busy());
        click("backToLoginButton");
        ASSERT_TRUE(QTest::qWaitFor([&] { return find("forgotPasswordScreen") == nullptr; }, 5000));

        // The answer arrives after the page has gone.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return firebase.requestsTo(resetPath).size() == before + 1; }, 5000));
        // A further half second gives the late answer time to be handled before the log is read.
        QTest::qWait(500);
        for (const auto& entry : log.entries()) {
            EXPECT_NE(entry.type, QtWarningMsg) << entry.message.toStdString();
            EXPECT_NE(entry.type, QtCriticalMsg) << entry.message.toStdString();
        }
        EXPECT_TRUE(visible("loginForm"));
        EXPECT_FALSE(visible("loginError"));
        // The reset answer, success or failure, must leave the auth state with the data the
        // restore gave it.
        EXPECT_TRUE(container->authController().state().hasData());
    }
}

} // namespace
