#pragma once

#include "http_exchange.h"
#include "id_tokens.h"
#include "standin_process.h"

#include <gtest/gtest.h>

#include <memory>

namespace zorvek::test {

// One stand-in per test suite on the contract seed, reset to that seed before every test (which
// also clears faults and automatic OAuth answers).
class StandinFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static StandinProcess& standin() { return *s_standin; }
    static QString url(const QString& pathAndQuery) { return s_standin->url(pathAndQuery); }

    // An admin call with the admin token and a JSON body.
    static HttpExchange admin(const QByteArray& method, const QString& path,
                              const Json& body = nullptr);
    // A gateway call as `uid` with a valid emulator token.
    static HttpExchange gateway(const QByteArray& method, const QString& pathAndQuery,
                                const QString& uid = QStringLiteral("alice"),
                                const Json& jsonBody = nullptr);

private:
    static std::unique_ptr<StandinProcess> s_standin;
};

} // namespace zorvek::test
