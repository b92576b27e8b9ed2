/*
 * Runs one gateway call and writes the request and its outcome to the "ApiService" log. exchange()
 * logs the request, builds it, awaits the shared client and decodes the body. It then sorts the
 * result into one of four outcomes: a success, a server failure with an answer, a network failure
 * or a client failure. The helpers above it only format log text. Password form fields are
 * replaced before they are logged. Any exception thrown along the way is logged and becomes a
 * client error, so the returned task always completes with an Exchange.
 */
#include "core/network/api_service.h"

#include "core/logging/log.h"
#include "core/logging/log_redactor.h"
#include "core/network/http_client.h"
#include "core/network/log_json.h"
#include "core/network/response_body.h"

#include <QStringList>

#include <stdexcept>

namespace zorvek {

namespace {

// Created on first use and shared by every call.
const Log& apiLog() {
    static const Log log(u"ApiService");
    return log;
}

// ordered_json keeps the parameters in their given order. If a name repeats, the later value
// overwrites the earlier one in the logged object, so the log shows only the last value.
QString queryForLog(const std::optional<QueryParameters>& query) {
    if (!query)
        return QStringLiteral("null");
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [name, value] : *query)
        object[name.toStdString()] = value.toStdString();
    return QString::fromStdString(
        object.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

QString bodyForLog(const RequestBody& body) {
    if (const auto* json = std::get_if<nlohmann::json>(&body))
        return jsonForLog(*json);
    // Works on a copy so the form that is sent keeps its real values. Only a field named exactly
    // "password" is replaced here.
    MultipartForm shown = std::get<MultipartForm>(body);
    for (auto& [name, value] : shown.fields) {
        if (name == u"password")
            value = LogRedactor::withheld.toString();
    }
    return shown.toString();
}

QString requestLine(const QByteArray& method, const QUrl& address) {
    return QString::fromLatin1(method) + u' ' + address.toString();
}

void logRequest(const QByteArray& method, const QUrl& address,
                const std::optional<QueryParameters>& query,
                const std::optional<RequestBody>& body) {
    // The logged block is the arrow and request line, then the query (or "null"), then the body
    // line, which appears only for requests that have a body.
    QString message = QStringLiteral("→ ") + requestLine(method, address) + u'\n';
    message += QStringLiteral("  query: ") + queryForLog(query) + u'\n';
    if (body)
        message += QStringLiteral("  body: ") + bodyForLog(*body) + u'\n';
    apiLog().info(message);
}

void logResponse(const QByteArray& method, const QUrl& address, int status,
                 const nlohmann::json& body) {
    apiLog().info(QStringLiteral("← ") + requestLine(method, address) +
                  QStringLiteral(" [%1]").arg(status) + QStringLiteral("\n  data: ") +
                  jsonForLog(body));
}

struct ErrorLine {
    std::optional<int> status;
    QString message;
    std::optional<HttpFailureKind> kind;
    nlohmann::json response; // null when there is none
};

// Logged as severe. The status, failure kind and response lines appear only when they are set, so
// a local failure shows just the request line and the message.
void logError(const QByteArray& method, const QUrl& address, const ErrorLine& line) {
    QString message = QStringLiteral("✗ ") + requestLine(method, address);
    if (line.status)
        message += QStringLiteral(" [%1]").arg(*line.status);
    message += u'\n';
    message += QStringLiteral("  message: ") + line.message + u'\n';
    if (line.kind)
        message += QStringLiteral("  type: ") + failureKindName(*line.kind) + u'\n';
    if (!line.response.is_null())
        message += QStringLiteral("  response: ") + jsonForLog(line.response) + u'\n';
    apiLog().severe(message);
}

// Rethrowing is the only way to reach the exception object behind an exception_ptr. Anything not
// derived from std::exception is reported as "unknown error".
QString describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

HttpRequest makeRequest(const QByteArray& method, const QUrl& address,
                        const std::optional<QueryParameters>& query,
                        const std::optional<RequestBody>& body) {
    // Every request asks for JSON. Query parameters are folded into the URL, and a request without
    // a body goes out with no content type.
    HttpRequest request{.method = method, .url = query ? withQuery(address, *query) : address};
    request.setHeader("Accept", "application/json");
    if (!body)
        return request;
    if (const auto* json = std::get_if<nlohmann::json>(&*body)) {
        request.contentType = "application/json";
        // Strict: text that is not valid UTF-8 makes this throw, which ends the call as a
        // client error rather than sending mangled data.
        request.body = QByteArray::fromStdString(json->dump());
    } else {
        request.multipart = std::get<MultipartForm>(*body);
    }
    return request;
}

} // namespace

ApiService::ApiService(HttpClient& client)
    : m_client(client) {}

Task<ApiService::Exchange> ApiService::exchange(QByteArray method, QUrl address,
                                                std::optional<QueryParameters> query,
                                                std::optional<RequestBody> body) {
    using Failure = ApiResponse<std::monostate>;
    try {
        logRequest(method, address, query, body);
        Task<HttpResponse> sending = m_client.send(makeRequest(method, address, query, body));
        const HttpResponse response = co_await std::move(sending);
        nlohmann::json decoded = decodeResponseBody(response.body);

        if (response.isSuccess()) {
            // A success that carries no status number is reported as 200.
            const int status = response.status.value_or(200);
            logResponse(method, address, status, decoded);
            co_return Exchange{.code = status, .body = std::move(decoded)};
        }
        // A response that is not a success is expected to carry its failure kind.
        const HttpFailureKind kind = *response.failure;
        // An answer with a failing status becomes a server error. The user sees the message from
        // the body when it has one, and "Request failed" otherwise.
        if (response.hasAnswer()) {
            const QString message =
                serverMessage(decoded).value_or(QString(apiMessages::requestFailed));
            logError(
                method, address,
                {.status = response.status, .message = message, .kind = kind, .response = decoded});
            co_return Exchange{.failure = Failure::serverError(*response.status, message)};
        }
        // No answer: network failures are kept apart from local ones because the user is told
        // different sentences.
        if (isNetworkFailure(kind)) {
            logError(method, address,
                     {.message = response.failureMessage.isEmpty() ? QStringLiteral("Network error")
                                                                   : response.failureMessage,
                      .kind = kind});
            co_return Exchange{.failure = Failure::networkError()};
        }
        logError(method, address,
                 {.message = response.failureMessage.isEmpty() ? QStringLiteral("Client error")
                                                               : response.failureMessage,
                  .kind = kind});
        co_return Exchange{.failure = Failure::clientError()};
    } catch (...) {
        logLocalFailure(method, address, std::current_exception());
    }
    co_return Exchange{.failure = Failure::clientError()};
}

// Local failures have neither a status nor a response, so only the message is logged.
void ApiService::logLocalFailure(const QByteArray& method, const QUrl& address,
                                 std::exception_ptr error) {
    logError(method, address, {.message = describe(std::move(error))});
}

} // namespace zorvek
