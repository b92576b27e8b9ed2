#include "support/standin_admin.h"

#include "core/async/sync_wait.h"

#include <chrono>
#include <stdexcept>

namespace zorvek::test {

// The address and token are read from the stack once here, so later changes to the stack's values
// do not reach this object.
StandinAdmin::StandinAdmin(const LocalStack& stack)
    : m_adminUrl(stack.stackValue(QStringLiteral("admin_url")))
    , m_token(stack.stackValue(QStringLiteral("admin_token")).toUtf8())
    , m_client(
          HttpTimeouts{.connect = std::chrono::seconds(10), .receive = std::chrono::seconds(30)}) {}

nlohmann::json StandinAdmin::call(const QByteArray& method, const QString& path,
                                  const nlohmann::json& body) {
    // A null body, which is the default, goes out as an empty byte body with no content type. This
    // means a JSON null itself can never be sent as a body.
    return body.is_null()
               ? callWithBytes(method, path, {})
               : send(method, path, "application/json", QByteArray::fromStdString(body.dump()));
}

nlohmann::json StandinAdmin::callWithBytes(const QByteArray& method, const QString& path,
                                           const QByteArray& bytes) {
    // An empty byte body gets an empty content type, so an empty PUT carries no octet-stream
    // header.
    return send(method, path, bytes.isEmpty() ? QByteArray() : "application/octet-stream", bytes);
}

nlohmann::json StandinAdmin::send(const QByteArray& method, const QString& path,
                                  const QByteArray& contentType, const QByteArray& body) {
    // The path is appended to the admin address as it is, so it must start with "/" and carry any
    // query already encoded.
    HttpRequest request{
        .method = method, .url = QUrl(m_adminUrl + path), .contentType = contentType, .body = body};
    request.setHeader("X-Admin-Token", m_token);
    const HttpResponse response =
        syncWait(m_client.send(std::move(request)), std::chrono::seconds(30));
    if (!response.isSuccess())
        throw std::runtime_error("stand-in admin " + method.toStdString() + ' ' +
                                 path.toStdString() + ": " + response.failureMessage.toStdString() +
                                 ' ' + response.body.toStdString());
    // Parsing with exceptions off turns an empty or non-JSON answer into a discarded value instead
    // of throwing, so a DELETE with no JSON answer still succeeds.
    return nlohmann::json::parse(response.body.cbegin(), response.body.cend(), nullptr, false);
}

nlohmann::json StandinAdmin::albumsOf(const QString& uid) {
    // Each call fetches the whole state again, so it reflects every change made since the last
    // call.
    const nlohmann::json accounts = state().at("accounts");
    for (const nlohmann::json& account : accounts) {
        // The first account with a matching uid wins. Such an account with no "albums" member
        // yields an empty array.
        if (account.value("uid", std::string()) == uid.toStdString())
            return account.value("albums", nlohmann::json::array());
    }
    throw std::runtime_error("the stand-in has no account " + uid.toStdString());
}

nlohmann::json StandinAdmin::mediaOf(const QString& uid, const QString& albumId) {
    // The uid and album id go into the query without percent-encoding, so they must already be
    // query-safe. The album id is sent as "eventId".
    return call("GET", QStringLiteral("/media?uid=%1&eventId=%2").arg(uid, albumId));
}

int StandinAdmin::addFault(const nlohmann::json& fault) {
    // If the answer has no "id", at() throws, so a ScopedFault is never built around a fault
    // without an id.
    return call("POST", QStringLiteral("/faults"), fault).at("id").get<int>();
}

void StandinAdmin::removeFault(int id) {
    // The answer is ignored, but a refusal still throws, which the ScopedFault destructor
    // swallows.
    call("DELETE", QStringLiteral("/faults/%1").arg(id));
}

} // namespace zorvek::test
