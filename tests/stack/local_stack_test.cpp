// The running local stack as C++ tests see it through tests/support/local_stack.h: the file is
// a configuration the program loads, and every address in it answers.
#include "core/config/settings_loader.h"
#include "support/local_stack.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <memory>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;

// status stays 0 when no HTTP status came back (for example a refused connection or a timeout);
// error stays empty when Qt reported no error.
struct Answer {
    int status = 0;
    QByteArray body;
    QString error;
};

// Blocking GET: a local event loop runs until the reply finishes, and the 10 second transfer
// timeout bounds the wait when a service never answers. The admin header is sent only when a token
// is given.
Answer get(const QString& url, const QByteArray& adminToken = {}) {
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(10000);
    if (!adminToken.isEmpty())
        request.setRawHeader("X-Admin-Token", adminToken);
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    QEventLoop loop;
    // QNetworkReply emits finished on errors and timeouts too, so the loop always ends.
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // toInt() of a missing status attribute gives 0, which the tests' status checks then report
    // together with the error text.
    return {.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            .body = reply->readAll(),
            .error = reply->error() == QNetworkReply::NoError ? QString() : reply->errorString()};
}

class LocalStackTest : public ::testing::Test {
protected:
    // An ASSERT failing in SetUp stops the test before its body, so the test bodies can
    // dereference m_stack without checking.
    void SetUp() override {
        QString error;
        m_stack = test::findLocalStack(&error);
        ASSERT_TRUE(m_stack) << error.toStdString();
    }

    // Reads config.stack.services; a missing key yields an empty array, so the answer is then
    // false.
    bool runs(const QString& service) const {
        return m_stack->config.value(u"stack"_s)
            .toObject()
            .value(u"services"_s)
            .toArray()
            .contains(service);
    }

    std::optional<test::LocalStack> m_stack;
};

// The file must pass through the program's own settings loader, which gives either Settings or a
// ConfigError whose message explains the failure.
TEST_F(LocalStackTest, ConfigurationLoadsAsTheProgramsSettings) {
    const SettingsResult result = loadSettingsFile(m_stack->configPath);
    const auto* settings = std::get_if<Settings>(&result);
    ASSERT_NE(settings, nullptr) << std::get<ConfigError>(result).message.toStdString();
    ASSERT_TRUE(settings->s3.endpoint.has_value());
    EXPECT_EQ(settings->s3.endpoint->toString(), m_stack->setting(u"s3_endpoint"_s));
    // The program's identity base is the emulator address with the API host name appended as a
    // path, and the admin address is the gateway base plus "/admin".
    EXPECT_EQ(settings->firebase.identityToolkitBaseUrl.toString(),
              m_stack->stackValue(u"auth_emulator_url"_s) + u"/identitytoolkit.googleapis.com"_s);
    EXPECT_EQ(settings->service.gatewayBaseUrl.toString() + u"/admin"_s,
              m_stack->stackValue(u"admin_url"_s));
}

TEST_F(LocalStackTest, StackDetailsAreFilledIn) {
    // Each key is printed on failure, so a single run shows every empty value.
    for (const QString& key :
         {u"admin_url"_s, u"s3_admin_url"_s, u"auth_emulator_url"_s, u"firebase_project"_s,
          u"s3_direct_url"_s, u"seed_file"_s, u"demo_email"_s, u"demo_password"_s})
        EXPECT_FALSE(m_stack->stackValue(key).isEmpty()) << key.toStdString();
    EXPECT_EQ(m_stack->stackValue(u"bucket"_s), u"zorvek-upload-temp"_s);
    EXPECT_TRUE(QFileInfo(m_stack->stackValue(u"seed_file"_s)).isAbsolute());
    EXPECT_EQ(m_stack->stackValue(u"admin_token"_s).size(), 64);
}

TEST_F(LocalStackTest, EveryServiceAnswersAtItsAddress) {
    const QByteArray token = m_stack->stackValue(u"admin_token"_s).toUtf8();

    const Answer s3 = get(m_stack->stackValue(u"s3_admin_url"_s) + u"/faults"_s, token);
    EXPECT_EQ(s3.status, 200) << s3.error.toStdString();
    // The direct address serves the bucket without a signature, while the configured endpoint
    // (next test) must refuse the same unsigned request.
    const Answer bucket = get(m_stack->stackValue(u"s3_direct_url"_s) + u"/zorvek-upload-temp"_s);
    EXPECT_EQ(bucket.status, 200) << bucket.error.toStdString();

    const Answer auth =
        get(m_stack->stackValue(u"auth_emulator_url"_s) + u"/emulator/v1/projects/"_s +
            m_stack->stackValue(u"firebase_project"_s) + u"/config"_s);
    // ASSERT here because the next check parses the body, which is useless without a 200.
    ASSERT_EQ(auth.status, 200) << auth.error.toStdString();
    EXPECT_TRUE(QJsonDocument::fromJson(auth.body)
                    .object()
                    .value(u"emailPrivacyConfig"_s)
                    .toObject()
                    .value(u"enableImprovedEmailPrivacy"_s)
                    .toBool());

    // This service is checked only when the configuration lists it among the stack's services.
    if (runs(u"standin"_s)) {
        const Answer standin = get(m_stack->stackValue(u"admin_url"_s) + u"/health"_s);
        EXPECT_EQ(standin.status, 200) << standin.error.toStdString();
    }
}

// The endpoint the program is configured with must refuse unsigned requests with 403 and an
// AccessDenied code in the body.
TEST_F(LocalStackTest, TheS3FrontRefusesAnUnsignedRequest) {
    const Answer answer = get(m_stack->setting(u"s3_endpoint"_s) + u"/zorvek-upload-temp"_s);
    EXPECT_EQ(answer.status, 403);
    EXPECT_TRUE(answer.body.contains("<Code>AccessDenied</Code>")) << answer.body.toStdString();
}

} // namespace
} // namespace zorvek
