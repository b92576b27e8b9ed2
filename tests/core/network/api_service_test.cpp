/*
 * Exercises ApiService through a real HttpClient against a local FakeHttpServer. It covers how
 * answers become ApiResponse values, what the service logs under zorvek.ApiService, and how
 * request hooks and outgoing bodies behave. Each call is a Task awaited by syncWait with a 20
 * second limit, and a ResponseParser turns the decoded body into the payload type. Results fall
 * into three kinds. Server errors carry the status and a message from the body. Client errors have
 * code 0 and arise when parsing or the hook fails. Network errors arise when no answer arrives.
 * LogRecorder collects the messages logged while it exists.
 */
#include "core/async/sync_wait.h"
#include "core/network/api_service.h"
#include "core/network/http_client.h"
#include "core/network/response_body.h"
#include "support/fake_http_server.h"
#include "support/log_recorder.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using test::FakeHttpServer;
using test::FakeResponse;
using test::LogRecorder;

// Passes the decoded body through unchanged, for tests that look only at status, errors and
// logging.
const ResponseParser<nlohmann::json> asIs = [](const nlohmann::json& body) { return body; };

// The "data" member as text, the way the create calls read their answers.
const ResponseParser<QString> dataText = [](const nlohmann::json& body) {
    // nlohmann's at and get throw when data is missing or not a string. The parser-rejection test
    // expects such a throw to end as a client error.
    return QString::fromStdString(body.at("data").get<std::string>());
};

template <typename T>
T wait(Task<T> task) {
    // Every call made in these tests goes through this one 20 second limit.
    return syncWait(std::move(task), 20s);
}

// Each test gets its own server, a client with a 10 s connect and a 60 s receive time-out, and a
// service built from that client. client is declared before api so that it exists when api is
// constructed.
class ApiServiceTest : public ::testing::Test {
protected:
    FakeHttpServer server;
    HttpClient client{HttpTimeouts{.connect = 10s, .receive = 60s}};
    ApiService api{client};
};

struct EnvelopeCase {
    const char* name;
    FakeResponse answer;
    int code;
    const char* message;
};

// The cases set the order of message sources: error_message over message, then error. A number
// becomes its text and null members are skipped. A body that is not a JSON object holding one of
// these, such as HTML, an array or empty text, falls back to Request failed.
TEST_F(ApiServiceTest, FailingStatusesCarryTheServersOwnMessageOrTheDefault) {
    const EnvelopeCase cases[] = {
        {"message", FakeResponse::json(404, {{"message", "Album not found"}}), 404,
         "Album not found"},
        {"error_message wins over message",
         FakeResponse::json(400, {{"message", "generic"}, {"error_message", "specific"}}), 400,
         "specific"},
        {"numeric error", FakeResponse::json(422, {{"error", 42}}), 422, "42"},
        {"null members are skipped",
         FakeResponse::json(403,
                            {{"error_message", nullptr}, {"message", nullptr}, {"error", "x"}}),
         403, "x"},
        {"html", FakeResponse::text(500, "<html><body>Bad gateway</body></html>"), 500,
         "Request failed"},
        {"array body", FakeResponse::json(500, nlohmann::json::array({"message"})), 500,
         "Request failed"},
        {"empty body", FakeResponse::text(502, {}), 502, "Request failed"},
        {"no known member", FakeResponse::json(401, {{"detail", "expired"}}), 401,
         "Request failed"},
    };
    for (const EnvelopeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // respondWith replaces the answer for each case, while the same path is requested every
        // time.
        server.respondWith(c.answer);
        const ApiResponse<nlohmann::json> response =
            wait(api.get(server.url(QStringLiteral("/user/single")), asIs));
        EXPECT_EQ(response.code, c.code);
        EXPECT_FALSE(response.isSuccess());
        EXPECT_EQ(response.errorMessage, QString::fromUtf8(c.message));
        // Any failing status is typed server, whatever the body, and carries no data.
        EXPECT_EQ(response.errorType, ApiErrorType::server);
        EXPECT_FALSE(response.data.has_value());
    }
}

// Status 201 counts as success, and dataText takes album-7 from the data member.
TEST_F(ApiServiceTest, SuccessCarriesTheStatusAndTheParsedPayload) {
    server.respondWith(FakeResponse::json(201, {{"data", "album-7"}}));
    const ApiResponse<QString> response =
        wait(api.post(server.url(QStringLiteral("/api/v3/android/event")),
                      nlohmann::json{{"name", "Wedding"}}, dataText));
    EXPECT_EQ(response.code, 201);
    EXPECT_TRUE(response.isSuccess());
    EXPECT_EQ(response.data, QStringLiteral("album-7"));
    EXPECT_FALSE(response.errorMessage.has_value());
    EXPECT_FALSE(response.errorType.has_value());
    // A JSON body goes out as application/json with the same value, as the server decodes it.
    EXPECT_EQ(server.requests().first().header("content-type"), "application/json");
    EXPECT_EQ(server.requests().first().jsonBody(), nlohmann::json({{"name", "Wedding"}}));
}

// Three 200 answers that dataText cannot read: data is a number, the body is HTML, and the body is
// empty. Each yields the same clientError value with code 0, so a successful status alone does not
// make a success.
TEST_F(ApiServiceTest, ASuccessThatTheParserRejectsIsAClientError) {
    for (const FakeResponse& answer :
         {FakeResponse::json(200, {{"data", 12}}), FakeResponse::text(200, "<html></html>"),
          FakeResponse::text(200, {})}) {
        server.respondWith(answer);
        // A new LogRecorder on each pass, so lines holds only this call's messages.
        LogRecorder log;
        const ApiResponse<QString> response =
            wait(api.get<QString>(server.url(QStringLiteral("/events/text")), dataText));
        EXPECT_EQ(response, ApiResponse<QString>::clientError());
        EXPECT_EQ(response.code, 0);
        EXPECT_EQ(response.errorMessage, QStringLiteral("Something went wrong. Please try again."));
        const QStringList lines = log.messages(QStringLiteral("zorvek.ApiService"));
        ASSERT_EQ(lines.size(), 3);
        // The third line marks the failure with ✗, the method and the full address, followed by
        // the message on an indented line.
        EXPECT_TRUE(lines[2].startsWith(QStringLiteral("✗ GET ") +
                                        server.url(QStringLiteral("/events/text")).toString() +
                                        QStringLiteral("\n  message: ")))
            << lines[2].toStdString();
    }
}

// Found by the gateway answer fuzzer: each level of nesting costs a stack frame when the answer
// is copied or written to the log, so a few hundred kilobytes of "[" crashed the program.
TEST_F(ApiServiceTest, AnAnswerNestedTooDeeplyIsReadAsTextNotAsJson) {
    // 300000 opening brackets and as many closing ones, far past maxAnswerDepth, so the body must
    // not be parsed as nested JSON.
    const qsizetype depth = 300000;
    const QByteArray deep = QByteArray(depth, '[') + QByteArray(depth, ']');
    for (const int status : {200, 500}) {
        server.respondWith(FakeResponse::text(status, deep));
        const ApiResponse<nlohmann::json> response =
            wait(api.get<nlohmann::json>(server.url(QStringLiteral("/user/single")), asIs));
        EXPECT_EQ(response.code, status);
        if (status == 200) {
            // The payload is the raw text wrapped as a single JSON string, not an array.
            EXPECT_EQ(response.data, nlohmann::json(deep.toStdString()));
        } else {
            // A string body has no message member, so the default message is used.
            EXPECT_EQ(response.errorMessage, QStringLiteral("Request failed"));
        }
    }
}

// jsonNestsDeeperThan counts bracket depth outside string literals and honours escapes. In the
// sixth case the escaped quote keeps the brackets inside the string. In the seventh the escaped
// backslash lets the string end, so the brackets after it count. An unterminated string hides
// everything after its opening quote.
TEST(ResponseBody, NestingCountsOnlyBracketsOutsideStrings) {
    const struct {
        const char* json;
        bool deeperThanTwo;
    } cases[] = {
        {R"([[1]])", false},
        {R"([[[1]]])", true},
        {R"({"a":{"b":{}}})", true},
        {R"([[],[],[],{}])", false},
        {R"(["[[[[", "{{{{"])", false},
        {R"(["\"[[[["])", false},
        {R"(["\\", [[[]]]])", true},
        {R"([[ "unterminated [[[[)", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jsonNestsDeeperThan(c.json, 2), c.deeperThanTwo) << c.json;

    // Exactly maxAnswerDepth levels still parse as an array, while one more level makes
    // decodeResponseBody return the text as a string.
    const QByteArray atLimit = QByteArray(maxAnswerDepth, '[') + QByteArray(maxAnswerDepth, ']');
    EXPECT_TRUE(decodeResponseBody(atLimit).is_array());
    EXPECT_TRUE(decodeResponseBody('[' + atLimit + ']').is_string());
}

TEST_F(ApiServiceTest, UnreachableOrSilentServersAreNetworkErrors) {
    // A 300 ms receive limit keeps the silent-server case short.
    HttpClient quick(HttpTimeouts{.connect = 10s, .receive = 300ms});
    ApiService quickApi(quick);
    server.respondWith(FakeResponse::silent());
    FakeHttpServer dropping;
    dropping.respondWith(FakeResponse::drop());
    // A loopback port expected to refuse connections, used for the refused case.
    const QUrl closed(QStringLiteral("http://127.0.0.1:%1/user/single").arg(test::closedPort()));

    struct Case {
        const char* name;
        QUrl address;
        const char* kind;
    };
    const Case cases[] = {
        {"refused", closed, "connection error"},
        {"no answer in time", server.url(QStringLiteral("/user/single")), "receive timeout"},
        {"connection dropped", dropping.url(QStringLiteral("/user/single")), "connection error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogRecorder log;
        const ApiResponse<nlohmann::json> response = wait(quickApi.get(c.address, asIs));
        // All three causes give the same networkError value, and only the type in the log line
        // tells them apart.
        EXPECT_EQ(response, ApiResponse<nlohmann::json>::networkError());
        EXPECT_EQ(response.errorMessage,
                  QStringLiteral("Unable to reach the server. Check your internet connection."));
        const QStringList lines = log.messages(QStringLiteral("zorvek.ApiService"));
        // The request line and the failure line. The failure line ends with the type and has no
        // response section, since nothing was received.
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines[1].endsWith(QStringLiteral("\n  type: ") + QString::fromUtf8(c.kind) +
                                      QLatin1Char('\n')))
            << lines[1].toStdString();
        EXPECT_FALSE(lines[1].contains(QStringLiteral("response:")));
    }
}

TEST_F(ApiServiceTest, AConnectionThatNeverCompletesRunsIntoTheConnectTimeout) {
    // A TLS handshake that never gets an answer keeps the connection from coming up.
    HttpClient quick(HttpTimeouts{.connect = 300ms, .receive = 60s});
    ApiService quickApi(quick);
    server.respondWith(FakeResponse::silent());
    QUrl address = server.url(QStringLiteral("/user/single"));
    // An https request to a server that never answers leaves the connection unestablished, so the
    // 300 ms connect limit ends the call.
    address.setScheme(QStringLiteral("https"));
    LogRecorder log;
    const auto started = std::chrono::steady_clock::now();
    const ApiResponse<nlohmann::json> response = wait(quickApi.get(address, asIs));
    // The 10 s check shows that the 60 s receive limit was not waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_EQ(response.errorType, ApiErrorType::network);
    ASSERT_EQ(log.messages(QStringLiteral("zorvek.ApiService")).size(), 2);
    EXPECT_TRUE(log.messages(QStringLiteral("zorvek.ApiService"))[1].contains(
        QStringLiteral("  type: connection timeout\n")));
}

TEST_F(ApiServiceTest, WritesTheRequestAndOutcomeLinesWithPasswordsWithheld) {
    // The handler answers /fail with 404 and every other path with 200 carrying a nested password,
    // so both the success line and the failure line are checked for withholding.
    server.setHandler([](const test::RecordedRequest& request) {
        if (request.path == QStringLiteral("/fail"))
            return FakeResponse::json(404, {{"message", "Album not found"}});
        return FakeResponse::json(200, {{"data", {{"portofolio", {{"password", "hunter2"}}}}}});
    });
    LogRecorder log;
    wait(api.get(server.url(QStringLiteral("/user/single")), asIs,
                 QueryParameters{{QStringLiteral("text"), QStringLiteral("summer")}}));
    wait(api.post(server.url(QStringLiteral("/fail")),
                  nlohmann::json{{"name", "A"}, {"nested", {{"password", "s3cret-pw"}}}}, asIs));

    const QString base = server.baseUrl().toString();
    const QStringList lines = log.messages(QStringLiteral("zorvek.ApiService"));
    ASSERT_EQ(lines.size(), 4);
    const auto text = [](const char* utf8) { return QString::fromUtf8(utf8); };
    // Requests are logged with →, successes with ← and failures with ✗, and JSON is pretty-printed
    // with two-space indentation.
    EXPECT_EQ(lines[0], text("→ GET ") + base +
                            text("/user/single\n  query: {\n  \"text\": \"summer\"\n}\n"));
    EXPECT_EQ(lines[1],
              text("← GET ") + base +
                  text("/user/single [200]\n  data: {\n  \"data\": {\n    \"portofolio\": "
                       "{\n      \"password\": \"[withheld]\"\n    }\n  }\n}"));
    // A POST without query parameters logs query: null before its body.
    EXPECT_EQ(lines[2], text("→ POST ") + base +
                            text("/fail\n  query: null\n  body: {\n  \"name\": \"A\",\n  "
                                 "\"nested\": {\n    \"password\": \"[withheld]\"\n  }\n}\n"));
    EXPECT_EQ(lines[3], text("✗ POST ") + base +
                            text("/fail [404]\n  message: Album not found\n  type: bad response\n  "
                                 "response: {\n  \"message\": \"Album not found\"\n}\n"));
    // The failure line is logged at critical level.
    EXPECT_EQ(log.entries()[3].type, QtCriticalMsg);
    // Neither password appears in any logged text.
    EXPECT_FALSE(log.all().contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(log.all().contains(QStringLiteral("s3cret-pw")));
    // The password still went out: only the log withholds it.
    EXPECT_EQ(server.requests()[1].jsonBody()["nested"]["password"], "s3cret-pw");
}

// The value mixes +, &, =, / and a non-ASCII letter. The server must decode it back to the same
// text, so the encoding is neither skipped nor applied twice.
TEST_F(ApiServiceTest, QueryValuesArriveExactlyAsGiven) {
    const QueryParameters query{{QStringLiteral("text"), QStringLiteral("a+b & c=d/é")},
                                {QStringLiteral("showSection"), QStringLiteral("true")}};
    wait(api.get(server.url(QStringLiteral("/events/text")), asIs, query));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].query, query);
}

TEST_F(ApiServiceTest, APostWhoseConnectionDropsReachesTheServerOnceAndIsANetworkError) {
    // Qt would send it again on a new connection by itself; a registration must not be repeated
    // behind the caller's back.
    server.respondWith(FakeResponse::drop());
    const MultipartForm form = MultipartForm().add(QStringLiteral("event_id"), QStringLiteral("e"));
    const QUrl link = server.url(QStringLiteral("/api/v3/media/link"));
    const QUrl create = server.url(QStringLiteral("/api/v3/android/event"));
    LogRecorder log;
    EXPECT_EQ(wait(api.post(link, form, asIs)), ApiResponse<nlohmann::json>::networkError());
    EXPECT_EQ(wait(api.post(create, nlohmann::json{{"name", "A"}}, asIs)),
              ApiResponse<nlohmann::json>::networkError());
    // Exactly one request for each path shows that neither the multipart post nor the JSON post
    // was sent a second time after the drop.
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/v3/media/link")).size(), 1);
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/v3/android/event")).size(), 1);
    // The failure line gives a readable reason for the drop, followed by the connection error
    // type.
    EXPECT_TRUE(log.messages(QStringLiteral("zorvek.ApiService"))[1].contains(
        QStringLiteral("  message: The connection was closed before the server answered\n"
                       "  type: connection error\n")))
        << log.messages(QStringLiteral("zorvek.ApiService"))[1].toStdString();
}

TEST_F(ApiServiceTest, AMultipartFormGoesOutFieldByFieldInOrder) {
    // The empty section_id still goes out as a field with an empty value, and fields appear in the
    // body in the order of add.
    const MultipartForm form =
        MultipartForm()
            .add(QStringLiteral("event_id"), QStringLiteral("ev-1"))
            .add(QStringLiteral("section_id"), QString())
            .add(QStringLiteral("source"), QStringLiteral("desktop_windows"));
    LogRecorder log;
    wait(api.post(server.url(QStringLiteral("/api/v3/media/link")), form, asIs));
    ASSERT_EQ(server.requests().size(), 1);
    const test::RecordedRequest& sent = server.requests()[0];
    EXPECT_TRUE(sent.header("content-type").startsWith("multipart/form-data; boundary="));
    const qsizetype event = sent.body.indexOf("name=\"event_id\"\r\n\r\nev-1\r\n");
    const qsizetype section = sent.body.indexOf("name=\"section_id\"\r\n\r\n\r\n");
    const qsizetype source = sent.body.indexOf("name=\"source\"\r\n\r\ndesktop_windows\r\n");
    EXPECT_GE(event, 0);
    EXPECT_GT(section, event);
    EXPECT_GT(source, section);
    const QByteArray boundary =
        sent.header("content-type").sliced(qsizetype(sizeof "multipart/form-data; boundary=") - 1);
    // The body opens with the boundary and closes with the boundary followed by two dashes, as
    // multipart/form-data requires.
    EXPECT_TRUE(sent.body.startsWith("--" + boundary + "\r\n"));
    EXPECT_TRUE(sent.body.endsWith("\r\n--" + boundary + "--\r\n"));
    // The request line shows the form as FormData(name=value, ...) in field order, not the raw
    // multipart bytes.
    EXPECT_TRUE(log.messages(QStringLiteral("zorvek.ApiService"))[0].endsWith(
        QStringLiteral("  body: FormData(event_id=ev-1, section_id=, source=desktop_windows)\n")));
}

TEST_F(ApiServiceTest, TheHookSeesEveryRequestBeforeItLeaves) {
    int hooked = 0;
    // The hook runs once for each request before it is sent and may change its headers. The
    // counter shows it ran for the GET and then for the POST.
    client.setRequestHook([&hooked](HttpRequest& request) -> Task<void> {
        ++hooked;
        request.setHeader("FirebaseUID", "uid-" + QByteArray::number(hooked));
        co_return;
    });
    wait(api.get(server.url(QStringLiteral("/a")), asIs));
    wait(api.post(server.url(QStringLiteral("/b")), nlohmann::json::object(), asIs));
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[0].header("FirebaseUID"), "uid-1");
    EXPECT_EQ(server.requests()[1].header("FirebaseUID"), "uid-2");
}

TEST_F(ApiServiceTest, AHookThatThrowsEndsTheCallAsAClientError) {
    client.setRequestHook([](HttpRequest&) -> Task<void> {
        throw std::runtime_error("no credentials");
        // co_return makes the lambda a coroutine returning Task<void>, so the exception is raised
        // when the hook is awaited rather than when it is called.
        co_return;
    });
    const ApiResponse<nlohmann::json> response =
        wait(api.get(server.url(QStringLiteral("/a")), asIs));
    // An exception from the hook ends the call as clientError, and no request reaches the server.
    EXPECT_EQ(response, ApiResponse<nlohmann::json>::clientError());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(ApiResponseText, ShowsEveryFieldWithNullForTheAbsentOnes) {
    // toString lists code, isSuccess, errorType, data and errorMessage in that order. It writes
    // null for each absent value and the error type as ApiErrorType followed by its name.
    EXPECT_EQ(ApiResponse<QString>::serverError(404, QStringLiteral("Not found")).toString(),
              QStringLiteral("ApiResponse(code: 404, isSuccess: false, errorType: "
                             "ApiErrorType.server, data: null, errorMessage: Not found)"));
    EXPECT_EQ(ApiResponse<QString>::success(200, QStringLiteral("id-1")).toString(),
              QStringLiteral("ApiResponse(code: 200, isSuccess: true, errorType: null, data: id-1, "
                             "errorMessage: null)"));
    EXPECT_EQ(ApiResponse<int>::networkError().toString(),
              QStringLiteral("ApiResponse(code: 0, isSuccess: false, errorType: "
                             "ApiErrorType.network, data: null, errorMessage: Unable to reach the "
                             "server. Check your internet connection.)"));
}

} // namespace
} // namespace zorvek
