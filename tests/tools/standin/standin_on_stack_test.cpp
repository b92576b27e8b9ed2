// The stand-in as `scripts/stack up` runs it, beside the real Auth emulator and s3rver: the
// object check asks the real bucket, the Google page's identity token signs in at the emulator,
// and the emulator's own tokens pass the gateway's checks.
#include "http_exchange.h"
#include "support/local_stack.h"

#include <QDateTime>
#include <QJsonArray>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>

namespace zorvek::test {
namespace {

using namespace Qt::StringLiterals;

class StandinOnStackTest : public ::testing::Test {
protected:
    // A failed ASSERT here stops the test before its body runs, so the test bodies can use m_stack
    // without a check.
    void SetUp() override {
        QString error;
        m_stack = findLocalStack(&error);
        ASSERT_TRUE(m_stack) << error.toStdString();
        ASSERT_TRUE(m_stack->config.value(u"stack"_s)
                        .toObject()
                        .value(u"services"_s)
                        .toArray()
                        .contains(u"standin"_s))
            << "the stack runs without the stand-in";
    }

    QString gateway(const QString& path) const {
        return m_stack->setting(u"gateway_base_url"_s) + path;
    }
    // Every admin call carries a JSON content type, even the GET and DELETE calls that send no
    // body.
    Headers adminHeaders() const {
        return {{"X-Admin-Token", m_stack->stackValue(u"admin_token"_s).toUtf8()},
                {"Content-Type", "application/json"}};
    }
    // Builds an accounts call on the emulator, such as signInWithPassword, with the API key in the
    // query.
    QString identityToolkit(const QString& call) const {
        return m_stack->setting(u"identity_toolkit_base_url"_s) + u"/v1/accounts:"_s + call +
               u"?key="_s + m_stack->setting(u"firebase_api_key"_s);
    }

    // The emulator's answer to a sign-in call.
    Json emulator(const QString& call, const Json& body) const {
        return sendRequest("POST", identityToolkit(call), {{"Content-Type", "application/json"}},
                           QByteArray::fromStdString(body.dump()))
            .json();
    }

    // A missing idToken or localId becomes an empty string instead of throwing, so a failed
    // sign-in shows up as a refused request.
    static Headers caller(const Json& session) {
        return {
            {"Authorization", "Bearer " + QByteArray::fromStdString(session.value("idToken", ""))},
            {"FirebaseUID", QByteArray::fromStdString(session.value("localId", ""))}};
    }

    // Empty until SetUp finds the stack.
    std::optional<LocalStack> m_stack;
};

// A password sign-in token for the demo account must reach the profile. Tokens minted by the
// gateway's admin route for an unknown uid and for a disabled uid must get 401 with a message.
TEST_F(StandinOnStackTest, EmulatorTokensPassAndUnknownOrDisabledAccountsDoNot) {
    const Json session =
        emulator(u"signInWithPassword"_s,
                 {{"email", m_stack->stackValue(u"demo_email"_s).toStdString()},
                  {"password", m_stack->stackValue(u"demo_password"_s).toStdString()},
                  {"returnSecureToken", true}});
    ASSERT_TRUE(session.contains("idToken")) << session.dump();
    const HttpExchange profile = sendRequest("GET", gateway(u"/user/single"_s), caller(session));
    ASSERT_EQ(profile.status, 200) << profile.body.toStdString();
    EXPECT_EQ(profile.json()["data"]["email_address"],
              m_stack->stackValue(u"demo_email"_s).toStdString());

    // Well-formed tokens for accounts the emulator does not hold, or holds disabled, are refused.
    for (const char* uid : {"no-such-account", "disabled-photographer"}) {
        const Json minted = sendRequest("POST", gateway(u"/admin/tokens"_s), adminHeaders(),
                                        QByteArray::fromStdString(Json{{"uid", uid}}.dump()))
                                .json();
        const HttpExchange refused = sendRequest(
            "GET", gateway(u"/user/single"_s),
            {{"Authorization", "Bearer " + QByteArray::fromStdString(minted["idToken"])},
             {"FirebaseUID", uid}});
        EXPECT_EQ(refused.status, 401) << uid;
        EXPECT_TRUE(refused.json()["message"].is_string()) << uid;
    }
}

// Goes through the stack's configured Google endpoints with the relay as redirect. The resulting
// id_token is then used to sign in at the emulator as a google.com credential.
TEST_F(StandinOnStackTest, GoogleIdentityTokenSignsInAtTheEmulator) {
    ASSERT_EQ(sendRequest("PUT", gateway(u"/admin/oauth/google"_s), adminHeaders(),
                          R"({"identity": "google-sub-1001"})")
                  .status,
              200);
    const QString relay = m_stack->setting(u"relay_url"_s);
    const HttpExchange authorize =
        sendRequest("GET", m_stack->setting(u"google_authorization_endpoint"_s) + u"?"_s +
                               QString::fromLatin1(formEncode(
                                   {{u"client_id"_s, m_stack->setting(u"google_client_id"_s)},
                                    {u"redirect_uri"_s, relay},
                                    {u"response_type"_s, u"code"_s},
                                    {u"scope"_s, u"openid email profile"_s},
                                    {u"state"_s, u"40000:c3RhdGU="_s}})));
    sendRequest("DELETE", gateway(u"/admin/oauth/google"_s), adminHeaders());
    ASSERT_EQ(authorize.status, 302);
    // Reads the code with form decoding from the fully encoded query, the same way field() does in
    // the sign-in page tests.
    const QString code = formField(
        QUrl::fromEncoded(authorize.header("Location")).query(QUrl::FullyEncoded).toUtf8(),
        u"code"_s);

    const Json token =
        sendRequest("POST", m_stack->setting(u"google_token_endpoint"_s),
                    {{"Content-Type", "application/x-www-form-urlencoded"}},
                    formEncode({{u"code"_s, code},
                                {u"client_id"_s, m_stack->setting(u"google_client_id"_s)},
                                {u"client_secret"_s, m_stack->setting(u"google_client_secret"_s)},
                                {u"redirect_uri"_s, relay},
                                {u"grant_type"_s, u"authorization_code"_s}}))
            .json();
    ASSERT_TRUE(token["id_token"].is_string()) << token.dump();

    // The id_token and provider id travel form-encoded in postBody.
    const Json session = emulator(u"signInWithIdp"_s,
                                  {{"requestUri", "http://localhost"},
                                   {"postBody", "id_token=" + token["id_token"].get<std::string>() +
                                                    "&providerId=google.com"},
                                   {"returnSecureToken", true},
                                   {"returnIdpCredential", true}});
    // The seeded subject google-sub-1001 must lead to the google-photographer account.
    EXPECT_EQ(session["localId"], "google-photographer") << session.dump();
    const HttpExchange profile = sendRequest("GET", gateway(u"/user/single"_s), caller(session));
    EXPECT_EQ(profile.status, 200);
    EXPECT_EQ(profile.json()["data"]["email_address"], "google.photographer@zorvek.test");
}

// The demo account's quota is saved first and put back at the end. Between those steps an object
// is uploaded straight to s3rver, and the media link must accept its key, refuse a key never
// uploaded and record the size.
TEST_F(StandinOnStackTest, MediaLinkAsksTheRealBucket) {
    const Json session =
        emulator(u"signInWithPassword"_s,
                 {{"email", m_stack->stackValue(u"demo_email"_s).toStdString()},
                  {"password", m_stack->stackValue(u"demo_password"_s).toStdString()},
                  {"returnSecureToken", true}});
    ASSERT_TRUE(session.contains("idToken")) << session.dump();
    // Finds the signed-in account by matching uid against localId and keeps its quota for the
    // restore at the end.
    const Json state = sendRequest("GET", gateway(u"/admin/state"_s), adminHeaders()).json();
    Json quota;
    for (const Json& account : state["accounts"]) {
        if (account["uid"] == session["localId"])
            quota = account["quota"];
    }
    ASSERT_TRUE(quota.is_object());

    // Put straight into s3rver, which checks no signature.
    const QByteArray key = "temp/prod/standin-on-stack " +
                           QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + ".jpg";
    // 2048 bytes, expected back later as sizeBytes of the recorded media.
    const QByteArray bytes(2048, 'j');
    // The key holds a space and slashes. Encoding everything except '/' escapes the space and
    // keeps the path segments.
    const HttpExchange put =
        sendRequest("PUT",
                    m_stack->stackValue(u"s3_direct_url"_s) + u"/zorvek-upload-temp/"_s +
                        QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(key), "/")),
                    {{"x-amz-content-sha256", "UNSIGNED-PAYLOAD"}}, bytes);
    ASSERT_EQ(put.status, 200) << put.body.toStdString();

    // original_filename is the last path segment of the link.
    const auto link = [&](const QByteArray& s3Link) {
        return postMultipart(gateway(u"/api/v3/media/link"_s), caller(session),
                             {{"event_id", "evt-demo-harbour-run"},
                              {"section_id", "sec-demo-harbour-run-s1"},
                              {"s3_link", s3Link},
                              {"source", "desktop_windows"},
                              {"original_filename", s3Link.sliced(s3Link.lastIndexOf('/') + 1)},
                              {"bucket", "zorvek-upload-temp"}});
    };
    const HttpExchange linked = link('/' + key);
    EXPECT_EQ(linked.status, 200) << linked.body.toStdString();
    // sliced(10) drops the 10 characters of "temp/prod/", so the missing key sits in the same
    // folder under a name that was never put.
    const HttpExchange missing = link("/temp/prod/never-uploaded-" + key.sliced(10));
    EXPECT_EQ(missing.status, 400) << missing.body.toStdString();

    // The last media entry must hold the leading-slash link and the uploaded byte count.
    const Json media =
        sendRequest("GET", gateway(u"/admin/media?uid=demo-photographer"_s), adminHeaders()).json();
    ASSERT_FALSE(media.empty());
    EXPECT_EQ(media.back()["s3Link"], ('/' + key).toStdString());
    EXPECT_EQ(media.back()["sizeBytes"], bytes.size());

    // Leave the demo account's storage as it was.
    sendRequest("PUT", gateway(u"/admin/accounts/demo-photographer/quota"_s), adminHeaders(),
                QByteArray::fromStdString(quota.dump()));
}

} // namespace
} // namespace zorvek::test
