// The browser sign-in flows on a real loopback listener, driven by a test client that plays the
// browser and the relay; Google's token endpoint and Firebase are fakes.
#include "core/async/sync_wait.h"
#include "core/platform/memory_preferences_store.h"
#include "core/platform/sodium_data_protection.h"
#include "fake_auth_graph.h"
#include "features/auth/data/account_not_registered_exception.h"
#include "features/auth/data/auth_error.h"
#include "features/auth/data/oauth_result_page.h"
#include "features/auth/data/oauth_secrets.h"
#include "support/log_recorder.h"
#include "support/profile_document.h"
#include "support/qt_printers.h"
#include "support/recording_browser.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::FakeResponse;
using test::RecordedRequest;
using namespace Qt::StringLiterals;

struct ListenerReply {
    int status = 0;
    QByteArray body;
};

// Sends raw bytes to the listener as a browser would and waits until it answers and closes.
ListenerReply sendRaw(quint16 port, const QByteArray& bytes) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000))
        return {};
    QByteArray received;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    socket.write(bytes);
    // The listener closes after its answer; a reply cut short fails the caller's checks.
    [[maybe_unused]] const bool closed =
        QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 10000);
    received += socket.readAll();
    ListenerReply reply;
    static const QRegularExpression statusLine(QStringLiteral("^HTTP/1\\.1 (\\d{3}) "));
    const auto match = statusLine.match(QString::fromLatin1(received.left(20)));
    if (match.hasMatch())
        reply.status = match.captured(1).toInt();
    const qsizetype bodyStart = received.indexOf("\r\n\r\n");
    if (bodyStart >= 0)
        reply.body = received.mid(bodyStart + 4);
    return reply;
}

ListenerReply getFromListener(quint16 port, const QString& target) {
    return sendRaw(port, "GET " + target.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                             QByteArray::number(port) + "\r\n\r\n");
}

QString sha256Hex(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString s256(const QString& verifier) {
    return QString::fromLatin1(
        QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString formEncoded(const QList<std::pair<QString, QString>>& fields) {
    QStringList pieces;
    for (const auto& [name, value] : fields)
        pieces << QString::fromLatin1(QUrl::toPercentEncoding(name)) + u'=' +
                      QString::fromLatin1(QUrl::toPercentEncoding(value));
    return pieces.join(u'&');
}

// The registration check: passes, or refuses with the sentence.
Task<void> registrationCheck(std::optional<QString> refusal, AuthUser) {
    if (refusal)
        throw AuthError(refusal->toStdString());
    co_return;
}

constexpr const char* googleSecret = "google-secret-77821";
constexpr const char* googleIdToken = "google-id-token-5512";
constexpr const char* googleRefresh = "google-refresh-8893";
constexpr const char* firebaseIdToken = "firebase-id-token-3301";
constexpr const char* firebaseRefresh = "firebase-refresh-3302";

class BrowserSignInTest : public ::testing::Test {
protected:
    void SetUp() override {
        google.setHandler([this](const RecordedRequest& request) { return googleToken(request); });
        graph.firebase.setHandler([this](const RecordedRequest&) {
            return FakeResponse::json(firebaseStatus, firebaseAnswer);
        });
        graph.gateway.respondWith(FakeResponse::json(200, {{"data", test::fullProfileDocument()}}));
    }

    BrowserSignIn::Options options(std::chrono::milliseconds answerTimeout = 300s) {
        return {.relayUrl = QUrl(QStringLiteral("https://relay.test/callback")),
                .google = {.clientId = QStringLiteral("google-client"),
                           .clientSecret = QString::fromLatin1(googleSecret),
                           .authorizationEndpoint =
                               QUrl(QStringLiteral("https://accounts.test/o/oauth2/v2/auth")),
                           .tokenEndpoint = google.url(QStringLiteral("/token"))},
                .apple = {.servicesId = QStringLiteral("test.apple.services"),
                          .authorizationEndpoint =
                              QUrl(QStringLiteral("https://apple.test/auth/authorize"))},
                .answerTimeout = answerTimeout};
    }

    BrowserSignIn& flows(std::chrono::milliseconds answerTimeout = 300s) {
        if (!graph.browserSignIn)
            graph.makeBrowserSignIn(browser, options(answerTimeout));
        return *graph.browserSignIn;
    }

    // Google's token endpoint: a code of this test with the verifier of the opened address's
    // challenge gets the id_token.
    FakeResponse googleToken(const RecordedRequest& request) {
        const QUrlQuery form(QString::fromLatin1(request.body));
        const QString code = form.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
        const QString verifier =
            form.queryItemValue(QStringLiteral("code_verifier"), QUrl::FullyDecoded);
        if (form.queryItemValue(QStringLiteral("client_secret")) != QLatin1String(googleSecret) ||
            s256(verifier) != openedParameter(QStringLiteral("code_challenge")))
            return FakeResponse::json(400, {{"error", "invalid_grant"}});
        if (code == u"code-without-id-token")
            return FakeResponse::json(200, {{"access_token", "access-1"}});
        if (code != u"code-4471")
            return FakeResponse::json(400, {{"error", "invalid_grant"}});
        return FakeResponse::json(200, {{"access_token", "google-access-7710"},
                                        {"id_token", googleIdToken},
                                        {"refresh_token", googleRefresh}});
    }

    QString openedParameter(const QString& name) const {
        if (browser.opened.isEmpty())
            return QString();
        return QUrlQuery(browser.opened.last()).queryItemValue(name, QUrl::FullyDecoded);
    }
    QString state() const { return openedParameter(QStringLiteral("state")); }
    quint16 port() const { return quint16(state().section(u':', 0, 0).toUInt()); }

    // The listener's answer to the provider's fields, sent as the relay's redirect.
    ListenerReply answer(const QList<std::pair<QString, QString>>& fields) {
        return getFromListener(port(), u"/?"_s + formEncoded(fields));
    }

    // The post body Firebase's signInWithIdp received last.
    QString idpPostBody() const {
        const auto calls =
            graph.firebase.requestsTo(QStringLiteral("/identitytoolkit/v1/accounts:signInWithIdp"));
        if (calls.isEmpty())
            return QString();
        return QString::fromStdString(calls.last().jsonBody().value("postBody", std::string()));
    }

    static BrowserSignIn::RegistrationCheck passes() {
        return [](AuthUser user) { return registrationCheck(std::nullopt, std::move(user)); };
    }
    static BrowserSignIn::RegistrationCheck refuses(QString sentence) {
        return [sentence](AuthUser user) { return registrationCheck(sentence, std::move(user)); };
    }

    static bool portIsFree(quint16 port) {
        QTcpServer probe;
        return probe.listen(QHostAddress::LocalHost, port);
    }

    QTemporaryDir dir;
    SodiumDataProtection protection{dir.filePath(QStringLiteral("token.key"))};
    MemoryPreferencesStore store;
    test::FakeHttpServer google;
    test::FakeAuthGraph graph{store, protection};
    test::RecordingBrowser browser;
    int firebaseStatus = 200;
    json firebaseAnswer = {{"localId", "uid-federated"},      {"email", "federated@zorvek.test"},
                           {"displayName", "Firebase Name"},  {"idToken", firebaseIdToken},
                           {"refreshToken", firebaseRefresh}, {"expiresIn", "3600"}};
};

TEST_F(BrowserSignInTest, GoogleSignsInWithPkceAndAnswersTheSuccessPage) {
    Task<AuthUser> flow = flows().signInWithGoogle(passes());
    ASSERT_EQ(browser.opened.size(), 1);
    const QUrl opened = browser.opened.first();
    EXPECT_EQ(opened.toString(QUrl::RemoveQuery), u"https://accounts.test/o/oauth2/v2/auth"_s);
    QStringList names;
    for (const auto& [name, value] : QUrlQuery(opened).queryItems())
        names << name;
    EXPECT_EQ(names, (QStringList{u"client_id"_s, u"redirect_uri"_s, u"response_type"_s, u"scope"_s,
                                  u"state"_s, u"code_challenge"_s, u"code_challenge_method"_s,
                                  u"access_type"_s, u"prompt"_s}));
    EXPECT_EQ(openedParameter(u"redirect_uri"_s), u"https://relay.test/callback"_s);
    EXPECT_EQ(openedParameter(u"scope"_s), u"openid email profile"_s);
    EXPECT_EQ(openedParameter(u"code_challenge_method"_s), u"S256"_s);
    EXPECT_EQ(openedParameter(u"code_challenge"_s).size(), 43);
    static const QRegularExpression stateShape(u"^(\\d+):[A-Za-z0-9_-]{22}==$"_s);
    const auto shape = stateShape.match(state());
    ASSERT_TRUE(shape.hasMatch()) << state().toStdString();
    EXPECT_EQ(port(), flows().waitingPort());

    const ListenerReply page =
        answer({{u"state"_s, state()}, {u"code"_s, u"code-4471"_s}, {u"scope"_s, u"email"_s}});
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("You\xE2\x80\x99re logged in"));
    EXPECT_TRUE(page.body.contains("You can close this tab and return to the app."));
    EXPECT_TRUE(page.body.contains("data:image/png;base64,iVBOR")) << "the embedded app icon";

    const AuthUser user = syncWait(std::move(flow), 10s);
    EXPECT_EQ(user.uid, u"uid-federated"_s);
    EXPECT_EQ(user.email, u"federated@zorvek.test"_s);
    EXPECT_EQ(user.provider, u"google.com"_s);
    EXPECT_EQ(user.idToken, QLatin1String(firebaseIdToken));
    EXPECT_EQ(idpPostBody(), u"id_token=google-id-token-5512&providerId=google.com"_s);
    const json idpCall = graph.firebase.requestsTo(u"/identitytoolkit/v1/accounts:signInWithIdp"_s)
                             .last()
                             .jsonBody();
    EXPECT_EQ(idpCall["requestUri"], "http://localhost");
    EXPECT_EQ(idpCall["returnIdpCredential"], true);
    EXPECT_EQ(idpCall["returnSecureToken"], true);
    // Answered and closed: nothing listens on the port any more.
    EXPECT_EQ(flows().waitingPort(), 0);
    EXPECT_TRUE(portIsFree(port()));
}

TEST_F(BrowserSignInTest, GoogleAnswersThatFailShowTheirPageAndEndWithTheirMessage) {
    struct Case {
        const char* name;
        // The fields the relay forwards; "{state}" stands for the attempt's state token.
        QList<std::pair<QString, QString>> fields;
        int firebaseStatus;
        const char* pageMessage;
        const char* error;
    };
    const char* mismatchPage = "Sign-in failed. Please try again.";
    const Case cases[] = {
        {"access denied",
         {{u"state"_s, u"{state}"_s}, {u"error"_s, u"access_denied"_s}},
         200,
         "Sign-in was cancelled.",
         "Sign-in was cancelled."},
        {"neither code nor error",
         {{u"state"_s, u"{state}"_s}},
         200,
         "Google sign-in failed. Please try again.",
         "Google sign-in failed. Please try again."},
        {"other error",
         {{u"state"_s, u"{state}"_s}, {u"error"_s, u"server_error"_s}},
         200,
         "Google sign-in failed. Please try again.",
         "Google sign-in failed. Please try again."},
        {"state with another port",
         {{u"state"_s, u"{otherPort}"_s}, {u"code"_s, u"code-4471"_s}},
         200,
         mismatchPage,
         "OAuth state mismatch"},
        {"state with another random part",
         {{u"state"_s, u"{otherRandom}"_s}, {u"code"_s, u"code-4471"_s}},
         200,
         mismatchPage,
         "OAuth state mismatch"},
        {"error without state",
         {{u"error"_s, u"access_denied"_s}},
         200,
         mismatchPage,
         "OAuth state mismatch"},
        {"code Google refuses",
         {{u"state"_s, u"{state}"_s}, {u"code"_s, u"stolen-code"_s}},
         200,
         "Google sign-in failed. Please try again.",
         "Google sign-in failed. Please try again."},
        {"no id_token from Google",
         {{u"state"_s, u"{state}"_s}, {u"code"_s, u"code-without-id-token"_s}},
         200,
         "Google did not return an id_token",
         "Google did not return an id_token"},
        {"Firebase refuses",
         {{u"state"_s, u"{state}"_s}, {u"code"_s, u"code-4471"_s}},
         400,
         "Google sign-in failed. Please try again.",
         "Google sign-in failed. Please try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        browser.opened.clear();
        firebaseStatus = c.firebaseStatus;
        if (c.firebaseStatus != 200)
            firebaseAnswer = {{"error", {{"code", 400}, {"message", "INVALID_IDP_RESPONSE"}}}};
        Task<AuthUser> flow = flows().signInWithGoogle(passes());
        const QString token = state();
        const QString random = token.section(u':', 1);
        QList<std::pair<QString, QString>> fields = c.fields;
        for (auto& [name, value] : fields) {
            value.replace(u"{state}"_s, token);
            value.replace(u"{otherPort}"_s,
                          QString::number(port() == 1 ? 2 : port() - 1) + QChar(u':') + random);
            value.replace(u"{otherRandom}"_s,
                          QString::number(port()) + u":AAAAAAAAAAAAAAAAAAAAAA=="_s);
        }
        const ListenerReply page = answer(fields);
        EXPECT_EQ(page.status, 200);
        EXPECT_TRUE(page.body.contains("<h1>Sign-in failed</h1>")) << page.body.toStdString();
        EXPECT_TRUE(page.body.contains("<p>" + QByteArray(c.pageMessage) + "</p>"));
        try {
            syncWait(std::move(flow), 10s);
            ADD_FAILURE() << "signed in";
        } catch (const AuthError& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
        EXPECT_TRUE(portIsFree(port()));
    }
}

TEST_F(BrowserSignInTest, OnlyARequestCarryingTheAnswerEndsTheWait) {
    Task<AuthUser> flow = flows().signInWithGoogle(passes());
    // A connection opened ahead that never sends a request line.
    QTcpSocket preconnect;
    preconnect.connectToHost(QHostAddress::LocalHost, port());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return preconnect.state() == QAbstractSocket::ConnectedState; }, 5000));

    EXPECT_EQ(getFromListener(port(), u"/favicon.ico"_s).status, 404);
    EXPECT_EQ(getFromListener(port(), u"/?code=code-4471"_s).status, 404);
    EXPECT_EQ(sendRaw(port(), "NOT A REQUEST\r\n\r\n").status, 400);
    EXPECT_EQ(sendRaw(port(), "GET http://elsewhere/ HTTP/1.1\r\n\r\n").status, 400);
    EXPECT_EQ(flows().waitingPort(), port()) << "still waiting";

    const ListenerReply page = answer({{u"state"_s, state()}, {u"code"_s, u"code-4471"_s}});
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(syncWait(std::move(flow), 10s).uid, u"uid-federated"_s);
    // The idle connection went with the listener.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return preconnect.state() == QAbstractSocket::UnconnectedState; }, 5000));
}

TEST_F(BrowserSignInTest, NoAnswerWithinTheTimeOutEndsTheAttemptAndFreesThePort) {
    struct Case {
        const char* provider;
        const char* message;
    };
    for (const Case& c :
         {Case{"Google", "Google sign-in timed out"}, Case{"Apple", "Apple sign-in timed out"}}) {
        SCOPED_TRACE(c.provider);
        graph.browserSignIn.reset();
        browser.opened.clear();
        BrowserSignIn& shortWait = flows(300ms);
        Task<AuthUser> flow = QByteArray(c.provider) == "Google"
                                  ? shortWait.signInWithGoogle(passes())
                                  : shortWait.signInWithApple(passes());
        const quint16 waitedOn = port();
        ASSERT_NE(waitedOn, 0);
        EXPECT_FALSE(portIsFree(waitedOn));
        try {
            syncWait(std::move(flow), 10s);
            ADD_FAILURE() << "signed in";
        } catch (const AuthError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        EXPECT_TRUE(portIsFree(waitedOn));
    }
}

TEST_F(BrowserSignInTest, AppleUserFieldGivesTheNameAndFallbackEmail) {
    struct Case {
        const char* name;
        std::optional<QString> user;
        std::optional<QString> firebaseEmail; // nothing: Firebase returns no email
        QString email;
        std::optional<QString> displayName;
    };
    const Case cases[] = {
        {"no user, Firebase's email", std::nullopt, u"relay@privaterelay.test"_s,
         u"relay@privaterelay.test"_s, u"Firebase Name"_s},
        {"no user, no email anywhere", std::nullopt, std::nullopt, QString(), u"Firebase Name"_s},
        {"first name only", uR"({"name":{"firstName":"Ada"},"email":"ada@apple.test"})"_s,
         std::nullopt, u"ada@apple.test"_s, u"Ada"_s},
        {"full name, Firebase's email wins",
         uR"({"name":{"firstName":"Ada","lastName":"Lovelace"},"email":"ada@apple.test"})"_s,
         u"ada@firebase.test"_s, u"ada@firebase.test"_s, u"Ada Lovelace"_s},
        {"malformed user", uR"({"name":)"_s, std::nullopt, QString(), u"Firebase Name"_s},
        {"name of the wrong type keeps the email",
         uR"({"email":"e@apple.test","name":{"firstName":7}})"_s, std::nullopt, u"e@apple.test"_s,
         u"Firebase Name"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        browser.opened.clear();
        firebaseAnswer["email"] = c.firebaseEmail ? json(c.firebaseEmail->toStdString()) : json("");
        Task<AuthUser> flow = flows().signInWithApple(passes());
        EXPECT_EQ(openedParameter(u"response_mode"_s), u"form_post"_s);
        EXPECT_EQ(openedParameter(u"response_type"_s), u"code id_token"_s);
        EXPECT_EQ(openedParameter(u"scope"_s), u"name email"_s);
        QList<std::pair<QString, QString>> fields = {{u"state"_s, state()},
                                                     {u"code"_s, u"apple-code-1"_s},
                                                     {u"id_token"_s, u"apple-id-token-9"_s}};
        if (c.user)
            fields.append({u"user"_s, *c.user});
        EXPECT_EQ(answer(fields).status, 200);
        const AuthUser user = syncWait(std::move(flow), 10s);
        EXPECT_EQ(user.email, c.email);
        EXPECT_EQ(user.displayName, c.displayName);
        EXPECT_EQ(user.provider, u"apple.com"_s);
        // Firebase gets the raw nonce, whose hash went to Apple.
        const QUrlQuery post(idpPostBody());
        EXPECT_EQ(post.queryItemValue(u"id_token"_s), u"apple-id-token-9"_s);
        EXPECT_EQ(post.queryItemValue(u"providerId"_s), u"apple.com"_s);
        const QString rawNonce = post.queryItemValue(u"nonce"_s, QUrl::FullyDecoded);
        EXPECT_EQ(rawNonce.size(), 24);
        EXPECT_EQ(sha256Hex(rawNonce), openedParameter(u"nonce"_s));
    }
}

TEST_F(BrowserSignInTest, AppleWithoutIdTokenIsCancelled) {
    Task<AuthUser> flow = flows().signInWithApple(passes());
    const ListenerReply page =
        answer({{u"state"_s, state()}, {u"error"_s, u"user_cancelled_authorize"_s}});
    EXPECT_TRUE(page.body.contains("<p>Sign-in was cancelled or failed. Please try again.</p>"));
    try {
        syncWait(std::move(flow), 10s);
        ADD_FAILURE() << "signed in";
    } catch (const AuthError& error) {
        EXPECT_STREQ(error.what(), "Sign-in was cancelled or failed. Please try again.");
    }
}

TEST_F(BrowserSignInTest, AnAccountTheServiceRefusesEndsSilentlyAfterItsPage) {
    const QString refusal = u"Failed to log in. This email is not registered yet."_s;
    Task<AuthUser> flow = flows().signInWithGoogle(refuses(refusal));
    const ListenerReply page = answer({{u"state"_s, state()}, {u"code"_s, u"code-4471"_s}});
    EXPECT_TRUE(page.body.contains("<h1>Failed to log in</h1>"));
    EXPECT_TRUE(page.body.contains("<p>Return to the app to try again.</p>"));
    try {
        syncWait(std::move(flow), 10s);
        ADD_FAILURE() << "signed in";
    } catch (const AccountNotRegisteredException& silent) {
        EXPECT_EQ(QString::fromUtf8(silent.what()), refusal);
    }
}

TEST_F(BrowserSignInTest, ANewAttemptTakesThePlaceOfTheWaitingOne) {
    Task<AuthUser> first = flows().signInWithGoogle(passes());
    const quint16 firstPort = port();
    Task<AuthUser> second = flows().signInWithApple(passes());
    EXPECT_THROW(syncWait(std::move(first), 10s), SignInSuperseded);
    EXPECT_TRUE(portIsFree(firstPort));
    EXPECT_EQ(answer({{u"state"_s, state()}, {u"id_token"_s, u"apple-id-token-9"_s}}).status, 200);
    EXPECT_EQ(syncWait(std::move(second), 10s).provider, u"apple.com"_s);
}

TEST_F(BrowserSignInTest, TheLogOfBrowserSignInsHoldsNoSecret) {
    QString rawNonce;
    {
        const test::LogRecorder log;
        // A Google sign-in whose Firebase step fails writes the post body and the failure.
        firebaseStatus = 400;
        firebaseAnswer = {{"error", {{"message", "INVALID_IDP_RESPONSE"}}}};
        Task<AuthUser> failing = flows().signInWithGoogle(passes());
        answer({{u"state"_s, state()}, {u"code"_s, u"code-4471"_s}});
        EXPECT_THROW(syncWait(std::move(failing), 10s), AuthError);
        const QString verifier =
            QUrlQuery(QString::fromLatin1(google.requestsTo(u"/token"_s).last().body))
                .queryItemValue(u"code_verifier"_s);
        ASSERT_FALSE(verifier.isEmpty());

        firebaseStatus = 200;
        firebaseAnswer = {{"localId", "uid-a"},
                          {"idToken", firebaseIdToken},
                          {"refreshToken", firebaseRefresh},
                          {"expiresIn", "3600"}};
        Task<AuthUser> apple = flows().signInWithApple(passes());
        answer({{u"state"_s, state()},
                {u"code"_s, u"apple-code-1"_s},
                {u"id_token"_s, u"apple-id-token-9"_s}});
        syncWait(std::move(apple), 10s);

        const QString all = log.all();
        EXPECT_TRUE(all.contains(
            u"[AuthRepository._signInWithIdp] postBody: id_token=[withheld]&providerId=google.com"_s))
            << all.toStdString();
        EXPECT_TRUE(all.contains(u"[AuthRepository._guardIdpExchange:Google] "_s));
        for (const QString& secret :
             {QString::fromLatin1(googleSecret), QString::fromLatin1(googleIdToken),
              QString::fromLatin1(googleRefresh), QString::fromLatin1(firebaseIdToken),
              QString::fromLatin1(firebaseRefresh), u"code-4471"_s, u"apple-code-1"_s,
              u"apple-id-token-9"_s, verifier}) {
            EXPECT_FALSE(all.contains(secret)) << secret.toStdString();
        }
    }
}

TEST_F(BrowserSignInTest, FailurePagesShowTheMessageLiterally) {
    const QByteArray page = oauthPage(u"Bad <b>&amp; \"quoted\"</b>"_s, u"Sign-in failed"_s);
    EXPECT_TRUE(page.contains("<p>Bad &lt;b&gt;&amp;amp; &quot;quoted&quot;&lt;/b&gt;</p>"));
    EXPECT_FALSE(page.contains("<b>"));
    EXPECT_TRUE(page.startsWith("<!DOCTYPE html>"));
    EXPECT_TRUE(page.contains("<html lang=\"en\">"));
    EXPECT_TRUE(page.contains("<title>Sign-in failed</title>"));
    EXPECT_TRUE(page.contains("alt=\"Zorvek\""));
    EXPECT_EQ(escapeHtml(u"<&\">"_s), u"&lt;&amp;&quot;&gt;"_s);
}

TEST(OAuthSecretsTest, ChallengeAndNonceHaveTheirPublishedForms) {
    // RFC 7636, appendix B.
    EXPECT_EQ(oauthSecrets::codeChallenge(u"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"_s),
              u"E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"_s);
    EXPECT_EQ(oauthSecrets::hashedNonce(u"test"_s),
              u"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"_s);
    const QString verifier = oauthSecrets::codeVerifier();
    EXPECT_EQ(verifier.size(), 43);
    EXPECT_NE(verifier, oauthSecrets::codeVerifier());
    EXPECT_TRUE(oauthSecrets::stateToken(50123).startsWith(u"50123:"_s));
    EXPECT_EQ(oauthSecrets::randomPart().size(), 24);
}

// The controller's side: the outcome in the state, and the window brought back each time.
class BrowserSignInControllerTest : public BrowserSignInTest {
protected:
    void SetUp() override {
        BrowserSignInTest::SetUp();
        flows();
        auth = &graph.makeController();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !auth->state().isLoading(); }, 2000));
        store.setBool(u"onboarding_dashboard_seen_v1"_s, true);
    }

    AuthController* auth = nullptr;
};

TEST_F(BrowserSignInControllerTest, OutcomesReachTheStateAndBringTheWindowBack) {
    // Signed in and stored.
    Task<void> signedIn = auth->signInWithGoogle();
    EXPECT_FALSE(auth->state().isLoading()) << "a browser sign-in does not show the splash";
    answer({{u"state"_s, state()}, {u"code"_s, u"code-4471"_s}});
    syncWait(std::move(signedIn), 10s);
    ASSERT_TRUE(auth->currentUser());
    EXPECT_EQ(auth->currentUser()->uid, u"uid-federated"_s);
    EXPECT_EQ(graph.repository.restoreSession(), auth->currentUser());
    EXPECT_EQ(graph.windowBroughtBack, 1);

    // Cancelled: the banner's sentence.
    Task<void> cancelled = auth->signInWithGoogle();
    answer({{u"state"_s, state()}, {u"error"_s, u"access_denied"_s}});
    syncWait(std::move(cancelled), 10s);
    ASSERT_TRUE(auth->state().hasError());
    EXPECT_EQ(auth->state().error()->message, u"Sign-in was cancelled."_s);
    EXPECT_EQ(graph.windowBroughtBack, 2);

    // Unknown to the service: no user, no error, nothing stored.
    graph.gateway.respondWith(FakeResponse::json(200, {{"data", nullptr}}));
    Task<void> refused = auth->signInWithApple();
    answer({{u"state"_s, state()}, {u"id_token"_s, u"apple-id-token-9"_s}});
    syncWait(std::move(refused), 10s);
    EXPECT_FALSE(auth->state().hasError());
    EXPECT_FALSE(auth->state().isLoading());
    EXPECT_FALSE(auth->currentUser().has_value());
    EXPECT_FALSE(graph.repository.restoreSession().has_value());
    EXPECT_TRUE(store.keys().isEmpty());
    EXPECT_EQ(graph.windowBroughtBack, 3);
}

TEST_F(BrowserSignInControllerTest, AnAbandonedAttemptCannotUndoALaterSignIn) {
    // The user closed the first tab and clicked again; the first attempt gives way at once.
    Task<void> abandoned = auth->signInWithGoogle();
    const quint16 abandonedPort = port();
    Task<void> again = auth->signInWithGoogle();
    syncWait(std::move(abandoned), 10s);
    EXPECT_TRUE(portIsFree(abandonedPort));
    EXPECT_FALSE(auth->state().hasError());
    answer({{u"state"_s, state()}, {u"code"_s, u"code-4471"_s}});
    syncWait(std::move(again), 10s);
    ASSERT_TRUE(auth->currentUser());
    EXPECT_EQ(auth->currentUser()->provider, u"google.com"_s);
    EXPECT_EQ(graph.windowBroughtBack, 1);
}

} // namespace
} // namespace zorvek
