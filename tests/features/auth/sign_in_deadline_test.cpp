// Sign-in, password reset and token refresh against a sign-in service that takes the connection
// and never answers, or never lets it be made: each ends within its deadline.
#include "core/async/sync_wait.h"
#include "core/platform/memory_preferences_store.h"
#include "core/platform/sodium_data_protection.h"
#include "fake_auth_graph.h"
#include "features/auth/data/auth_error.h"
#include "support/qt_printers.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using test::FakeResponse;

// Both graphs in this file take these as their connect and receive timeouts. With the checks
// below, a hanging connection must end between 350 and 3400 ms and a silent answer between 750 and
// 3800 ms.
constexpr auto connectDeadline = 400ms;
constexpr auto receiveDeadline = 800ms;

// A loopback port that takes no more connections: its accept queue is full, so a new
// connection's handshake is never answered and stays "connecting".
class FullPort {
public:
    // Once constructed, the port has no accept slot left. Each filler is awaited for up to 2 s; a
    // filler that fails to connect only records a test failure.
    FullPort() {
        m_server.setListenBacklogSize(0);
        m_server.setMaxPendingConnections(1);
        // Port 0 lets the system pick a free port, which url() and the fillers read back through
        // serverPort().
        m_server.listen(QHostAddress::LocalHost, 0);
        // One taken by Qt into its pending list, one waiting in the kernel's queue.
        for (int i = 0; i < 2; ++i) {
            auto filler = std::make_unique<QTcpSocket>();
            filler->connectToHost(QHostAddress::LocalHost, m_server.serverPort());
            // qWaitFor runs the event loop, which lets the socket's connect proceed while the test
            // waits.
            if (!QTest::qWaitFor([&] { return filler->state() == QAbstractSocket::ConnectedState; },
                                 2000))
                ADD_FAILURE() << "a filler connection did not connect";
            // The fillers are kept for the object's lifetime, so their connections stay open for
            // the whole case.
            m_fillers.push_back(std::move(filler));
        }
    }

    QUrl url() const { return QUrl(u"http://127.0.0.1:%1"_s.arg(m_server.serverPort())); }

private:
    QTcpServer m_server;
    std::vector<std::unique_ptr<QTcpSocket>> m_fillers;
};

// dir is declared before protection on purpose, since protection's key path comes from dir and
// members are built in declaration order.
class SignInDeadlineTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    SodiumDataProtection protection{dir.filePath(u"token.key"_s)};
    MemoryPreferencesStore store;
    test::FakeAuthGraph graph{store, protection,
                              HttpTimeouts{.connect = connectDeadline, .receive = receiveDeadline},
                              HttpTimeouts{.connect = connectDeadline, .receive = receiveDeadline}};
};

TEST_F(SignInDeadlineTest, EmailSignInEndsWithinItsDeadlineAndLeavesTheLoginScreenUsable) {
    struct Case {
        const char* name;
        bool connectionHangs; // else: connected, never answered
        const char* sentence;
    };
    const Case cases[] = {
        {"connection never made", true, "No internet connection. Please check your network."},
        {"answer never comes", false, "Something went wrong. Please try again."},
    };
    // Waiting for the controller's first load to end makes the isLoading check after signIn
    // reflect the sign-in alone.
    AuthController& auth = graph.makeController();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !auth.state().isLoading(); }, 2000));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FullPort full;
        // In the "answer never comes" case this silence is what the sign-in meets. In the other
        // case the controller talks to the full port instead, and this setting goes unused.
        graph.firebase.respondWith(FakeResponse::silent());
        AuthController* controller = &auth;
        std::unique_ptr<test::AuthGraph> hanging;
        // The hanging graph shares store and protection with graph. It keeps the same gateway and
        // sends only the Firebase URLs to the full port.
        if (c.connectionHangs) {
            // The same graph on the full port.
            hanging = std::make_unique<test::AuthGraph>(
                store, protection,
                Settings::Firebase{.apiKey = u"k"_s,
                                   .identityToolkitBaseUrl = full.url(),
                                   .secureTokenBaseUrl = full.url()},
                ApiConstants(graph.gateway.baseUrl(), QUrl(u"http://relay/callback"_s)),
                HttpTimeouts{.connect = connectDeadline, .receive = receiveDeadline},
                HttpTimeouts{.connect = connectDeadline, .receive = receiveDeadline});
            controller = &hanging->makeController();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->state().isLoading(); }, 2000));
        }
        QElapsedTimer clock;
        clock.start();
        // Loading must already be set when signIn returns its Task, before any awaiting happens.
        Task<void> signingIn = controller->signIn(u"demo@zorvek.test"_s, u"pw"_s);
        EXPECT_TRUE(controller->state().isLoading());
        syncWait(std::move(signingIn), 10s);
        // For example, with a hanging connection the limit is 400 ms, so elapsed must lie between
        // 350 ms and 3399 ms.
        const auto limit = c.connectionHangs ? connectDeadline : receiveDeadline;
        EXPECT_GE(clock.elapsed(), limit.count() - 50);
        EXPECT_LT(clock.elapsed(), limit.count() + 3000);
        ASSERT_TRUE(controller->state().hasError());
        EXPECT_FALSE(controller->state().isLoading());
        EXPECT_EQ(controller->state().error()->message, QString::fromUtf8(c.sentence));
    }
}

// The repository is called directly, with no controller. Only an upper bound is checked for the
// silent Firebase service.
TEST_F(SignInDeadlineTest, PasswordResetAndRefreshEndWithinTheirDeadline) {
    graph.firebase.respondWith(FakeResponse::silent());
    QElapsedTimer clock;
    clock.start();
    // The reset must fail with an AuthError carrying the generic sentence; if it completes
    // instead, a failure is recorded.
    try {
        syncWait(graph.repository.sendPasswordReset(u"demo@zorvek.test"_s), 10s);
        ADD_FAILURE() << "the reset completed";
    } catch (const AuthError& error) {
        EXPECT_STREQ(error.what(), "Something went wrong. Please try again.");
    }
    EXPECT_LT(clock.elapsed(), receiveDeadline.count() + 3000);

    clock.restart();
    const AuthUser user{.uid = u"uid-1"_s,
                        .email = u"demo@zorvek.test"_s,
                        .provider = u"password"_s,
                        .idToken = u"old-id-token-1"_s,
                        .refreshToken = u"old-refresh-token-1"_s,
                        .expiresAt = graph.now.addSecs(60)};
    // The token expires 60 s after graph.now. Any exception type is accepted for a refresh that
    // gets no answer.
    EXPECT_ANY_THROW(syncWait(graph.repository.refresh(user), 10s));
    EXPECT_LT(clock.elapsed(), receiveDeadline.count() + 3000);
}

// The gateway call must not wait out the hanging refresh for ever. It ends within the receive
// bound and returns the gateway's 401 as an ApiResponse instead of throwing.
TEST_F(SignInDeadlineTest, ARefreshThatNeverAnswersLetsTheGatewayCallEnd) {
    AuthController& auth = graph.makeController();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !auth.state().isLoading(); }, 2000));
    // About to expire: the request hook refreshes first, and the refresh hangs.
    auth.updateUser({.uid = u"uid-1"_s,
                     .email = u"demo@zorvek.test"_s,
                     .provider = u"password"_s,
                     .idToken = u"old-id-token-1"_s,
                     .refreshToken = u"old-refresh-token-1"_s,
                     .expiresAt = graph.now.addSecs(60)});
    graph.firebase.respondWith(FakeResponse::silent());
    // The 401 shows that the call reached the gateway; code and message come back in the
    // ApiResponse.
    graph.gateway.respondWith(FakeResponse::json(401, {{"message", "Token expired"}}));

    QElapsedTimer clock;
    clock.start();
    const ApiResponse<UserModel> profile = syncWait(graph.users.getUser(), 10s);
    EXPECT_LT(clock.elapsed(), receiveDeadline.count() + 3000);
    EXPECT_EQ(profile.code, 401);
    EXPECT_EQ(profile.errorMessage, u"Token expired"_s);
    // The call went out with the credentials there were.
    ASSERT_EQ(graph.gateway.requests().size(), 1);
    EXPECT_EQ(graph.gateway.requests().first().header("Authorization"), "Bearer old-id-token-1");
}

} // namespace
} // namespace zorvek
