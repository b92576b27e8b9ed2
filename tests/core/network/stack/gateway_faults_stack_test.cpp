// The envelope of gateway calls against the stand-in with injected faults. Each fault is scoped
// to an address of this test's own, so tests running beside it are not disturbed.
#include "core/async/sync_wait.h"
#include "core/config/settings_loader.h"
#include "core/network/api_service.h"
#include "core/network/http_client.h"
#include "support/qt_printers.h"
#include "support/standin_admin.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Parser handed to ApiService::get that returns the body's "data" member; json::at throws when
// that member is absent.
const ResponseParser<json> dataMember = [](const json& body) { return body.at("data"); };

class GatewayFaultsStackTest : public ::testing::Test {
protected:
    // Each test builds a fresh UUID path under the gateway base URL from the stack's settings
    // file, so every fault below matches only this test's requests. Without a running local stack,
    // SetUp fails with findLocalStack's message.
    void SetUp() override {
        QString error;
        stack = test::findLocalStack(&error);
        ASSERT_TRUE(stack) << error.toStdString();
        admin = std::make_unique<test::StandinAdmin>(*stack);
        const SettingsResult settings = loadSettingsFile(stack->configPath);
        ASSERT_TRUE(std::holds_alternative<Settings>(settings));
        const QString probe = QUuid::createUuid().toString(QUuid::WithoutBraces);
        path = QStringLiteral("/api/v3/event-settings/fault-probe-") + probe;
        address = QUrl(std::get<Settings>(settings).service.gatewayBaseUrl.toString() + path);
    }

    // Empty until findLocalStack finds a stack; admin is then built from it and installs the
    // faults.
    std::optional<test::LocalStack> stack;
    std::unique_ptr<test::StandinAdmin> admin;
    QString path;
    QUrl address;
};

TEST_F(GatewayFaultsStackTest, FailingAnswersBecomeServerEnvelopesWithTheServersMessage) {
    struct Case {
        const char* name;
        json fault;
        int code;
        const char* message;
    };
    // The expected messages show a precedence: error_message wins over message, a numeric error
    // becomes its decimal text, and a body that is not JSON falls back to "Request failed".
    const Case cases[] = {
        {"404 with a message",
         {{"kind", "status"}, {"status", 404}, {"body", {{"message", "Album not found"}}}},
         404,
         "Album not found"},
        {"message and error_message",
         {{"kind", "status"},
          {"status", 400},
          {"body", {{"message", "Validation failed"}, {"error_message", "name is required"}}}},
         400,
         "name is required"},
        {"numeric error",
         {{"kind", "status"}, {"status", 409}, {"body", {{"error", 4091}}}},
         409,
         "4091"},
        {"500 with an HTML page",
         {{"kind", "status"},
          {"status", 500},
          {"contentType", "text/html"},
          {"body", "<html><body><h1>Internal Server Error</h1></body></html>"}},
         500,
         "Request failed"},
    };
    HttpClient client(HttpTimeouts{.connect = 10s, .receive = 60s});
    ApiService api(client);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copied so this test's own path can be added; the ScopedFault lives only for this
        // iteration, so each case sees one fault.
        json fault = c.fault;
        fault["path"] = path.toStdString();
        test::ScopedFault scoped(*admin, fault);
        const ApiResponse<json> response = syncWait(api.get(address, dataMember), 30s);
        EXPECT_EQ(response, ApiResponse<json>::serverError(c.code, QString::fromUtf8(c.message)));
    }
}

TEST_F(GatewayFaultsStackTest, ASuccessThatDoesNotParseIsAClientError) {
    HttpClient client(HttpTimeouts{.connect = 10s, .receive = 60s});
    ApiService api(client);
    // A malformed body on a successful answer must give clientError, not a server or network
    // error.
    test::ScopedFault fault(*admin, {{"path", path.toStdString()}, {"kind", "malformed"}});
    EXPECT_EQ(syncWait(api.get(address, dataMember), 30s), ApiResponse<json>::clientError());
}

TEST_F(GatewayFaultsStackTest, SilenceAndDroppedConnectionsAreNetworkErrors) {
    // The 500 ms receive deadline is far below the 3000 ms delay, so the first call times out. The
    // inner braces end each ScopedFault before the next is installed, so the drop case runs
    // without the delay.
    HttpClient client(HttpTimeouts{.connect = 10s, .receive = 500ms});
    ApiService api(client);
    {
        test::ScopedFault fault(
            *admin, {{"path", path.toStdString()}, {"kind", "delay"}, {"delayMs", 3000}});
        EXPECT_EQ(syncWait(api.get(address, dataMember), 30s), ApiResponse<json>::networkError());
    }
    {
        test::ScopedFault fault(*admin, {{"path", path.toStdString()}, {"kind", "drop"}});
        EXPECT_EQ(syncWait(api.get(address, dataMember), 30s), ApiResponse<json>::networkError());
    }
}

} // namespace
} // namespace zorvek
