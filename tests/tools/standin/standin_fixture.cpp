/*
 * Keeps one StandinProcess per test suite in a static pointer and resets it to the seed before
 * every test. Admin and gateway calls are built on sendRequest with the matching headers.
 */
#include "standin_fixture.h"

namespace zorvek::test {

std::unique_ptr<StandinProcess> StandinFixture::s_standin;

void StandinFixture::SetUpTestSuite() {
    s_standin = std::make_unique<StandinProcess>();
}

void StandinFixture::TearDownTestSuite() {
    s_standin.reset();
}

void StandinFixture::SetUp() {
    // If the ready line never came, the test fails here with the recorded start-up error.
    // Otherwise the reset keeps tests from seeing each other's changes.
    ASSERT_FALSE(s_standin->baseUrl().isEmpty()) << s_standin->error().toStdString();
    const HttpExchange reset = admin("POST", QStringLiteral("/admin/reset"));
    ASSERT_EQ(reset.status, 200) << reset.body.toStdString();
}

HttpExchange StandinFixture::admin(const QByteArray& method, const QString& path,
                                   const Json& body) {
    Headers headers{{"X-Admin-Token", StandinProcess::adminToken}};
    QByteArray bytes;
    // The null default sends neither Content-Type nor bytes, as the reset and DELETE calls need.
    if (!body.is_null()) {
        headers.append(QPair<QByteArray, QByteArray>("Content-Type", "application/json"));
        bytes = QByteArray::fromStdString(body.dump());
    }
    return sendRequest(method, url(path), headers, bytes);
}

HttpExchange StandinFixture::gateway(const QByteArray& method, const QString& pathAndQuery,
                                     const QString& uid, const Json& jsonBody) {
    Headers headers = gatewayHeaders(uid);
    QByteArray bytes;
    if (!jsonBody.is_null()) {
        headers.append(QPair<QByteArray, QByteArray>("Content-Type", "application/json"));
        bytes = QByteArray::fromStdString(jsonBody.dump());
    }
    return sendRequest(method, url(pathAndQuery), headers, bytes);
}

} // namespace zorvek::test
