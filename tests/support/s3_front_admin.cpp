/*
 * Every method goes through call(). It adds the admin token header and a JSON body when one is
 * given, waits up to 30 s for the answer and throws on any unsuccessful response. requests()
 * leaves the prefix filtering to the front through a query parameter. uploads() fetches every
 * upload and filters them here.
 */
#include "support/s3_front_admin.h"

#include "core/async/sync_wait.h"

#include <QUrlQuery>

#include <chrono>
#include <stdexcept>

namespace zorvek::test {

using namespace Qt::StringLiterals;

S3FrontAdmin::S3FrontAdmin(const LocalStack& stack)
    : m_adminUrl(stack.stackValue(u"s3_admin_url"_s))
    , m_token(stack.stackValue(u"admin_token"_s).toUtf8())
    , m_client(
          HttpTimeouts{.connect = std::chrono::seconds(10), .receive = std::chrono::seconds(30)}) {}

nlohmann::json S3FrontAdmin::call(const QByteArray& method, const QString& route,
                                  const nlohmann::json& body) {
    // The route is appended to the admin URL as text, so it must start with '/' and carry its own
    // query string.
    HttpRequest request{.method = method, .url = QUrl(m_adminUrl + route)};
    request.setHeader("X-Admin-Token", m_token);
    if (!body.is_null()) {
        request.contentType = "application/json";
        request.body = QByteArray::fromStdString(body.dump());
    }
    const HttpResponse response =
        syncWait(m_client.send(std::move(request)), std::chrono::seconds(30));
    // The exception text names the method, route, failure and body, so a failed test shows what
    // the front refused.
    if (!response.isSuccess())
        throw std::runtime_error(
            "S3 front admin " + method.toStdString() + ' ' + route.toStdString() + ": " +
            response.failureMessage.toStdString() + ' ' + response.body.toStdString());
    // With exceptions off, a body that is not JSON comes back as a discarded value rather than
    // throwing here; the callers' at() then throws when they look inside it.
    return nlohmann::json::parse(response.body.cbegin(), response.body.cend(), nullptr, false);
}

nlohmann::json S3FrontAdmin::requests(const QString& keyPrefix) {
    QUrlQuery query;
    query.addQueryItem(u"keyPrefix"_s, keyPrefix);
    return call("GET", u"/requests?"_s + query.toString(QUrl::FullyEncoded)).at("requests");
}

QStringList S3FrontAdmin::operations(const QString& keyPrefix) {
    QStringList names;
    for (const nlohmann::json& entry : requests(keyPrefix)) {
        QString name = QString::fromStdString(entry.at("operation").get<std::string>());
        // Only a numeric part number is appended, so "UploadPart 2" gets a suffix while an
        // operation whose partNumber is null stays bare.
        if (entry.contains("partNumber") && entry.at("partNumber").is_number())
            name += u' ' + QString::number(entry.at("partNumber").get<int>());
        names.append(name);
    }
    return names;
}

nlohmann::json S3FrontAdmin::uploads(const QString& keyPrefix) {
    nlohmann::json matching = nlohmann::json::array();
    const nlohmann::json answer = call("GET", u"/uploads"_s);
    for (const nlohmann::json& upload : answer.at("uploads")) {
        // "/uploads" takes no prefix, so this test against each key does the narrowing.
        if (QString::fromStdString(upload.at("key").get<std::string>()).startsWith(keyPrefix))
            matching.push_back(upload);
    }
    return matching;
}

void S3FrontAdmin::addFault(const nlohmann::json& fault) {
    call("POST", u"/faults"_s, fault);
}

void S3FrontAdmin::clearFaults(const QString& keyPrefix) {
    QUrlQuery query;
    query.addQueryItem(u"keyPrefix"_s, keyPrefix);
    call("DELETE", u"/faults?"_s + query.toString(QUrl::FullyEncoded));
}

} // namespace zorvek::test
