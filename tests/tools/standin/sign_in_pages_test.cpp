#include "standin_fixture.h"

#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

namespace zorvek::test {
namespace {

using namespace Qt::StringLiterals;

// The values of config/development.json, which the stand-in accepts by default.
constexpr const char* googleClientId = "local-google-client-id";
// Sent as client_secret by exchangeCode; any other value gets 401 invalid_client in
// GoogleRefusesWrongClientsAndRequests.
constexpr const char* googleClientSecret = "local-google-client-secret";
// Sent as the Apple client_id and expected back as the aud claim of the Apple id_token.
constexpr const char* appleServicesId = "local-apple-services-id";

// Keeps the query fully percent-encoded so formField does all the decoding once, as the listener
// does; for example code=4%2F0Ab+cd comes out of field() as 4/0Ab cd.
QByteArray queryOf(const QByteArray& location) {
    return QUrl::fromEncoded(location).query(QUrl::FullyEncoded).toUtf8();
}

// A field of the query of a Location header, form-decoded as the program's listener reads it.
QString field(const QByteArray& location, const QString& name) {
    // The Apple query test expects a null QString here when the name is absent, which an empty
    // value would not satisfy.
    return formField(queryOf(location), name);
}

// Adds request builders for the authorization and token endpoints on top of StandinFixture. The
// states and nonce are fixed, so each test can compare what comes back against them.
class SignInPagesTest : public StandinFixture {
protected:
    // The program's Google authorization request, with the relay on this stand-in.
    static QString googleAuthorize(const QString& redirectUri = url(u"/callback"_s),
                                   const QString& clientId = QString::fromLatin1(googleClientId)) {
        // Both defaults are the accepted values; tests pass a loopback redirect to get 400 or
        // another client id to get 401.
        return url(u"/oauth/google/authorize?"_s +
                   QString::fromLatin1(formEncode({{u"client_id"_s, clientId},
                                                   {u"redirect_uri"_s, redirectUri},
                                                   {u"response_type"_s, u"code"_s},
                                                   {u"scope"_s, u"openid email profile"_s},
                                                   {u"state"_s, googleState},
                                                   {u"access_type"_s, u"offline"_s},
                                                   {u"prompt"_s, u"select_account"_s}})));
    }

    static QString appleAuthorize(const QString& responseMode = u"form_post"_s) {
        return url(
            u"/oauth/apple/authorize?"_s +
            QString::fromLatin1(formEncode({{u"client_id"_s, QString::fromLatin1(appleServicesId)},
                                            {u"redirect_uri"_s, url(u"/callback"_s)},
                                            {u"response_type"_s, u"code id_token"_s},
                                            {u"scope"_s, u"name email"_s},
                                            {u"response_mode"_s, responseMode},
                                            {u"state"_s, appleState},
                                            {u"nonce"_s, QString::fromLatin1(hashedNonce)}})));
    }

    // Posts a form-encoded code exchange to the Google token endpoint. code_verifier is added only
    // when verifier holds a value, so std::nullopt models a client that sends no verifier at all,
    // which differs from sending an empty one.
    static HttpExchange
    exchangeCode(const QString& code,
                 const QString& secret = QString::fromLatin1(googleClientSecret),
                 const std::optional<QString>& verifier = std::nullopt) {
        // Uses the same relay redirect_uri and client id as the authorization helpers.
        QList<QPair<QString, QString>> fields = {
            {u"code"_s, code},
            {u"client_id"_s, QString::fromLatin1(googleClientId)},
            {u"client_secret"_s, secret},
            {u"redirect_uri"_s, url(u"/callback"_s)},
            {u"grant_type"_s, u"authorization_code"_s}};
        if (verifier)
            fields.append({u"code_verifier"_s, *verifier});
        return sendRequest("POST", url(u"/oauth/google/token"_s),
                           {{"Content-Type", "application/x-www-form-urlencoded"}},
                           formEncode(fields));
    }

    // The authorization request with a PKCE challenge, as the program sends it.
    static QString googleAuthorizeWithChallenge(const QString& challenge,
                                                const QString& method = u"S256"_s) {
        // Same fields as googleAuthorize with its default redirect and client, plus code_challenge
        // and code_challenge_method. The PKCE test passes a too-short challenge or an unknown
        // method here to get a 400.
        return url(
            u"/oauth/google/authorize?"_s +
            QString::fromLatin1(formEncode({{u"client_id"_s, QString::fromLatin1(googleClientId)},
                                            {u"redirect_uri"_s, url(u"/callback"_s)},
                                            {u"response_type"_s, u"code"_s},
                                            {u"scope"_s, u"openid email profile"_s},
                                            {u"state"_s, googleState},
                                            {u"code_challenge"_s, challenge},
                                            {u"code_challenge_method"_s, method},
                                            {u"access_type"_s, u"offline"_s},
                                            {u"prompt"_s, u"select_account"_s}})));
    }

    // The part before the colon is the loopback port the relay forwards to, and the whole state
    // must come back unchanged in Location.
    static inline const QString googleState = u"50123:c3RhdGUtcmFuZG9tLWJ5dGVzIQ=="_s;
    // Port 50124 differs from the Google state's 50123, so Apple redirects can be told apart by
    // the port in Location.
    static inline const QString appleState = u"50124:YXBwbGUtc3RhdGUtcmFuZG9tIQ=="_s;
    // Expected back unchanged as the nonce claim of the Apple id_token.
    static constexpr const char* hashedNonce =
        "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
};

TEST_F(SignInPagesTest, RelayForwardsEveryFieldToTheLoopbackPortInState) {
    // The percent-encoded state in the request below decodes to this, so the +, / and = must
    // survive the relay's decoding and re-encoding.
    const QString state = u"50123:a+b/c=="_s;
    const HttpExchange google = sendRequest(
        "GET",
        url(u"/callback?state=50123%3Aa%2Bb%2Fc%3D%3D&code=4%2F0Ab+cd&scope=email+openid"_s));
    EXPECT_EQ(google.status, 302);
    const QUrl target = QUrl::fromEncoded(google.header("Location"));
    EXPECT_EQ(target.scheme(), u"http"_s);
    EXPECT_EQ(target.host(), u"127.0.0.1"_s);
    EXPECT_EQ(target.port(), 50123);
    EXPECT_EQ(field(google.header("Location"), u"state"_s), state);
    // In the incoming query %2F decodes to a slash and a literal + to a space, so 4%2F0Ab+cd
    // arrives as 4/0Ab cd.
    EXPECT_EQ(field(google.header("Location"), u"code"_s), u"4/0Ab cd"_s);
    EXPECT_EQ(field(google.header("Location"), u"scope"_s), u"email openid"_s);

    // Apple posts a form; the browser is sent on with GET.
    const HttpExchange apple = sendRequest(
        "POST", url(u"/callback"_s), {{"Content-Type", "application/x-www-form-urlencoded"}},
        "state=50124%3Axyz&id_token=aaa.bbb.&user=%7B%22email%22%3A%22a%40b.c%22%7D");
    EXPECT_EQ(apple.status, 303);
    EXPECT_EQ(QUrl::fromEncoded(apple.header("Location")).port(), 50124);
    EXPECT_EQ(field(apple.header("Location"), u"id_token"_s), u"aaa.bbb."_s);
    // The user field is JSON text inside a form field, and it arrives as the same text once
    // decoded.
    EXPECT_EQ(field(apple.header("Location"), u"user"_s), u"{\"email\":\"a@b.c\"}"_s);

    // An error answer is forwarded like any other.
    const HttpExchange denied =
        sendRequest("GET", url(u"/callback?error=access_denied&state=50125%3Ax"_s));
    EXPECT_EQ(field(denied.header("Location"), u"error"_s), u"access_denied"_s);

    // Each case must get a 400 HTML page instead of a redirect. The cases are no state, a state
    // with no port prefix, port 70000 (above 65535) and an empty port before the colon.
    for (const QString& bad : {u"/callback?code=1"_s, u"/callback?state=abc"_s,
                               u"/callback?state=70000%3Ax"_s, u"/callback?state=%3Ax"_s}) {
        const HttpExchange answer = sendRequest("GET", url(bad));
        EXPECT_EQ(answer.status, 400) << bad.toStdString();
        EXPECT_TRUE(answer.header("Content-Type").startsWith("text/html"));
    }
}

// With no automatic answer set, authorize shows a consent page that lists only the seeded
// identities that have a Google identity, plus a Cancel link.
TEST_F(SignInPagesTest, GoogleConsentPageListsSeededIdentitiesAndCancels) {
    const HttpExchange page = sendRequest("GET", googleAuthorize());
    ASSERT_EQ(page.status, 200);
    const QString html = QString::fromUtf8(page.body);
    EXPECT_TRUE(html.contains(u"alice@contract.test"_s));
    EXPECT_TRUE(html.contains(u"newcomer@contract.test"_s));
    EXPECT_FALSE(html.contains(u"bob@contract.test"_s)); // bob has no Google identity

    // Following the page's own links, as a user clicking would.
    static const QRegularExpression link(u"href=\"(/oauth/google/consent\\?[^\"]*)\""_s);
    // The hrefs are HTML-escaped, so &amp; is turned back into & before a link is used as a URL.
    QStringList links;
    for (const auto& match : link.globalMatch(html))
        links << match.captured(1).replace(u"&amp;"_s, u"&"_s);
    ASSERT_EQ(links.size(), 3); // two identities and Cancel
    // Cancel is the last link in page order. It answers access_denied and hands the original state
    // back to the relay.
    const HttpExchange cancel = sendRequest("GET", url(links.last()));
    EXPECT_EQ(cancel.status, 302);
    EXPECT_EQ(field(cancel.header("Location"), u"error"_s), u"access_denied"_s);
    EXPECT_EQ(field(cancel.header("Location"), u"state"_s), googleState);

    // The first link picks the first listed identity, which yields a code instead of an error.
    const HttpExchange chosen = sendRequest("GET", url(links.first()));
    EXPECT_EQ(chosen.status, 302);
    EXPECT_FALSE(field(chosen.header("Location"), u"code"_s).isEmpty());
}

// An automatic identity set through the admin route makes authorize redirect at once with a code,
// skipping the page.
TEST_F(SignInPagesTest, GoogleAutomaticAnswerAndTokenExchangeGiveTheIdentitysIdToken) {
    ASSERT_EQ(admin("PUT", u"/admin/oauth/google"_s, {{"identity", "alice@contract.test"}}).status,
              200);
    const HttpExchange authorize = sendRequest("GET", googleAuthorize());
    ASSERT_EQ(authorize.status, 302);
    const QByteArray location = authorize.header("Location");
    // Straight to the relay, which forwards it to the program's listener.
    EXPECT_TRUE(QUrl::fromEncoded(location).path().endsWith(u"/callback"_s));
    EXPECT_EQ(field(location, u"state"_s), googleState);
    const QString code = field(location, u"code"_s);
    ASSERT_FALSE(code.isEmpty());

    // Exchanged with the default secret and no verifier, which is accepted because this authorize
    // request carried no challenge.
    const HttpExchange token = exchangeCode(code);
    ASSERT_EQ(token.status, 200) << token.body.toStdString();
    const Json answer = token.json();
    EXPECT_EQ(answer["token_type"], "Bearer");
    EXPECT_TRUE(answer["refresh_token"].is_string()); // access_type=offline
    // The id_token claims must name the seeded identity, the configured client id as audience and
    // the Google issuer, with exp after iat.
    const Json claims = jwtClaims(QByteArray::fromStdString(answer["id_token"].get<std::string>()));
    EXPECT_EQ(claims["sub"], "google-alice");
    EXPECT_EQ(claims["email"], "alice@contract.test");
    EXPECT_EQ(claims["aud"], googleClientId);
    EXPECT_EQ(claims["iss"], "https://accounts.google.com");
    EXPECT_GT(claims["exp"].get<long long>(), claims["iat"].get<long long>());

    // A code is good once.
    const HttpExchange again = exchangeCode(code);
    EXPECT_EQ(again.status, 400);
    EXPECT_EQ(again.json()["error"], "invalid_grant");
}

// Each case gets a fresh code from an authorize request with the same S256 challenge, since a code
// is good for one exchange only.
TEST_F(SignInPagesTest, GoogleChecksThePkceVerifierOfACodeIssuedForAChallenge) {
    // RFC 7636, appendix B.
    const QString verifier = u"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"_s;
    const QString challenge = u"E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"_s;
    // The automatic identity is given here by subject instead of by email; the admin route accepts
    // both forms.
    ASSERT_EQ(admin("PUT", u"/admin/oauth/google"_s, {{"identity", "google-alice"}}).status, 200);
    const auto codeFor = [](const QString& authorize) {
        return field(sendRequest("GET", authorize).header("Location"), u"code"_s);
    };
    struct Case {
        const char* name;
        std::optional<QString> verifier;
        int status;
        const char* error;
    };
    const Case cases[] = {
        {"matching verifier", verifier, 200, nullptr},
        {"no verifier", std::nullopt, 400, "invalid_grant"},
        {"another verifier", u"x"_s.repeated(43), 400, "invalid_grant"},
        {"the challenge itself", challenge, 400, "invalid_grant"},
    };
    for (const Case& c : cases) {
        // Labels any failure in this iteration with the case name.
        SCOPED_TRACE(c.name);
        const QString code = codeFor(googleAuthorizeWithChallenge(challenge));
        ASSERT_FALSE(code.isEmpty());
        const HttpExchange token =
            exchangeCode(code, QString::fromLatin1(googleClientSecret), c.verifier);
        EXPECT_EQ(token.status, c.status) << token.body.toStdString();
        // The 200 case carries a null error, so it skips the error check.
        if (c.error) {
            EXPECT_EQ(token.json()["error"], c.error);
        }
    }
    // A verifier for a code issued without a challenge is refused too.
    const HttpExchange unasked =
        exchangeCode(codeFor(googleAuthorize()), QString::fromLatin1(googleClientSecret), verifier);
    EXPECT_EQ(unasked.status, 400);
    // Malformed challenges never get a page.
    EXPECT_EQ(sendRequest("GET", googleAuthorizeWithChallenge(u"short"_s)).status, 400);
    EXPECT_EQ(sendRequest("GET", googleAuthorizeWithChallenge(challenge, u"S512"_s)).status, 400);
}

// A wrong secret is a client error (401 invalid_client), while a code never issued is a grant
// error (400 invalid_grant).
TEST_F(SignInPagesTest, GoogleRefusesWrongClientsAndRequests) {
    ASSERT_EQ(admin("PUT", u"/admin/oauth/google"_s, {{"identity", "google-alice"}}).status, 200);
    const QString code = field(sendRequest("GET", googleAuthorize()).header("Location"), u"code"_s);
    const HttpExchange wrongSecret = exchangeCode(code, u"not-the-secret"_s);
    EXPECT_EQ(wrongSecret.status, 401);
    EXPECT_EQ(wrongSecret.json()["error"], "invalid_client");
    EXPECT_EQ(exchangeCode(u"4/never-issued"_s).json()["error"], "invalid_grant");

    // The provider redirects only to the registered relay, never to the loopback directly.
    EXPECT_EQ(sendRequest("GET", googleAuthorize(u"http://127.0.0.1:50123/"_s)).status, 400);
    // A client id other than the configured one is refused with 401 at authorize, unlike the bad
    // redirect's 400.
    EXPECT_EQ(sendRequest("GET", googleAuthorize(url(u"/callback"_s), u"someone-else"_s)).status,
              401);
}

// An automatic error answer redirects with error and no code. Deleting it brings the consent page
// back.
TEST_F(SignInPagesTest, GoogleAutomaticErrorAnswersAccessDenied) {
    ASSERT_EQ(admin("PUT", u"/admin/oauth/google"_s, {{"error", "access_denied"}}).status, 200);
    const HttpExchange authorize = sendRequest("GET", googleAuthorize());
    EXPECT_EQ(authorize.status, 302);
    EXPECT_EQ(field(authorize.header("Location"), u"error"_s), u"access_denied"_s);
    EXPECT_TRUE(field(authorize.header("Location"), u"code"_s).isEmpty());

    ASSERT_EQ(admin("DELETE", u"/admin/oauth/google"_s).status, 200);
    EXPECT_EQ(sendRequest("GET", googleAuthorize()).status, 200); // the consent page again
    // An identity the seed does not hold is refused with 400 when it is set, before any authorize
    // call.
    EXPECT_EQ(admin("PUT", u"/admin/oauth/google"_s, {{"identity", "nobody@x.test"}}).status, 400);
}

TEST_F(SignInPagesTest, AppleAnswersWithAFormPostCarryingTheNonce) {
    ASSERT_EQ(admin("PUT", u"/admin/oauth/apple"_s, {{"identity", "apple-alice"}}).status, 200);
    const HttpExchange page = sendRequest("GET", appleAuthorize());
    ASSERT_EQ(page.status, 200);
    const QString html = QString::fromUtf8(page.body);
    static const QRegularExpression form(
        u"<form id=\"form-post\" method=\"post\" action=\"([^\"]*)\""_s);
    const auto action = form.match(html);
    ASSERT_TRUE(action.hasMatch()) << html.toStdString();
    EXPECT_EQ(action.captured(1), url(u"/callback"_s));

    static const QRegularExpression input(
        u"<input type=\"hidden\" name=\"([^\"]*)\" value=\"([^\"]*)\">"_s);
    QHash<QString, QString> fields;
    // &quot; is restored before &amp;, so an escaped &amp;quot; ends as the text &quot; and not as
    // a quote character.
    for (const auto& match : input.globalMatch(html))
        fields.insert(match.captured(1),
                      match.captured(2).replace(u"&quot;"_s, u"\""_s).replace(u"&amp;"_s, u"&"_s));
    EXPECT_EQ(fields.value(u"state"_s), appleState);
    // The id_token and user fields are checked as the page carries them, before anything is
    // relayed.
    const Json claims = jwtClaims(fields.value(u"id_token"_s).toUtf8());
    EXPECT_EQ(claims["sub"], "apple-alice");
    EXPECT_EQ(claims["aud"], appleServicesId);
    EXPECT_EQ(claims["nonce"], hashedNonce);
    // Parses with exceptions off, so bad JSON gives a discarded value instead of throwing.
    const Json user = Json::parse(fields.value(u"user"_s).toStdString(), nullptr, false);
    EXPECT_EQ(user["name"]["firstName"], "Alice");
    EXPECT_EQ(user["name"]["lastName"], "Archer");
    EXPECT_EQ(user["email"], "alice@contract.test");

    // Posting the form to the relay reaches the program's listener with every field.
    QList<QPair<QString, QString>> post;
    // QHash iteration order is unspecified, so the fields may be posted in any order, and the
    // relay is expected to forward them all regardless.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        post.append({it.key(), it.value()});
    const HttpExchange relayed =
        sendRequest("POST", action.captured(1),
                    {{"Content-Type", "application/x-www-form-urlencoded"}}, formEncode(post));
    EXPECT_EQ(relayed.status, 303);
    EXPECT_EQ(QUrl::fromEncoded(relayed.header("Location")).port(), 50124);
    EXPECT_EQ(field(relayed.header("Location"), u"id_token"_s), fields.value(u"id_token"_s));
}

// With queryDelivery the Apple authorize answers 303 with the fields in the Location query instead
// of the form page. With includeUser false the user field is absent, which reads as a null
// QString.
TEST_F(SignInPagesTest, AppleQueryDeliveryAndCancellation) {
    ASSERT_EQ(admin("PUT", u"/admin/oauth/apple"_s,
                    {{"identity", "apple-alice"}, {"queryDelivery", true}, {"includeUser", false}})
                  .status,
              200);
    const HttpExchange answer = sendRequest("GET", appleAuthorize());
    EXPECT_EQ(answer.status, 303);
    EXPECT_FALSE(field(answer.header("Location"), u"id_token"_s).isEmpty());
    EXPECT_TRUE(field(answer.header("Location"), u"user"_s).isNull());

    ASSERT_EQ(admin("PUT", u"/admin/oauth/apple"_s,
                    {{"error", "user_cancelled_authorize"}, {"queryDelivery", true}})
                  .status,
              200);
    const HttpExchange cancelled = sendRequest("GET", appleAuthorize());
    EXPECT_EQ(field(cancelled.header("Location"), u"error"_s), u"user_cancelled_authorize"_s);
    EXPECT_TRUE(field(cancelled.header("Location"), u"id_token"_s).isNull());

    // Apple insists on form_post when name or email is asked for.
    EXPECT_EQ(sendRequest("GET", appleAuthorize(u"query"_s)).status, 400);
}

// The static pages must be HTML starting with a doctype, an unknown help article must be 404, and
// the dashboard must show a seeded album name.
TEST_F(SignInPagesTest, HelpAndDashboardPagesAreServed) {
    for (const QString& path : {u"/help"_s, u"/help/storage"_s, u"/dashboard"_s,
                                u"/dashboard/change-plan"_s, u"/dashboard/albums/a1"_s}) {
        const HttpExchange page = sendRequest("GET", url(path));
        EXPECT_EQ(page.status, 200) << path.toStdString();
        EXPECT_TRUE(page.header("Content-Type").startsWith("text/html")) << path.toStdString();
        EXPECT_TRUE(page.body.startsWith("<!DOCTYPE html>")) << path.toStdString();
    }
    EXPECT_EQ(sendRequest("GET", url(u"/help/no-such-article"_s)).status, 404);
    // The dashboard lists the accounts' albums.
    EXPECT_TRUE(sendRequest("GET", url(u"/dashboard"_s)).body.contains("Harbour 100%_Run"));
}

} // namespace
} // namespace zorvek::test
