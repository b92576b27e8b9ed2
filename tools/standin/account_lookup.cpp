/*
 * Checks an account's state by posting its uid to the Auth emulator's accounts:lookup endpoint and
 * mapping the answer onto Status. The reply is awaited inside the coroutine and released through
 * LaterDeleter on every return path.
 */
#include "account_lookup.h"

#include "core/async/reply_awaiter.h"
#include "json.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace zorvek::standin {

namespace {

constexpr int lookupTimeoutMs = 5000;

// Defers deletion to the event loop instead of deleting the reply while it may still be delivering
// signals.
struct LaterDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

} // namespace

AccountLookup::AccountLookup(std::optional<QUrl> emulator, QString projectId)
    : m_emulator(std::move(emulator))
    , m_projectId(std::move(projectId)) {}

Task<AccountLookup::Status> AccountLookup::status(const QString& uid) {
    // With no emulator configured, every uid counts as active and no request is sent.
    if (!m_emulator)
        co_return Status::active;
    // Trailing slashes are trimmed so exactly one slash joins base and path; a base ending in two
    // slashes loses both.
    QByteArray base = m_emulator->toEncoded();
    while (base.endsWith('/'))
        base.chop(1);
    QNetworkRequest request(
        QUrl::fromEncoded(base + "/identitytoolkit.googleapis.com/v1/projects/" +
                          QUrl::toPercentEncoding(m_projectId) + "/accounts:lookup"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // The emulator's administrator credential; it is no secret of anything real.
    request.setRawHeader("Authorization", "Bearer owner");
    request.setTransferTimeout(lookupTimeoutMs);
    const Json body = {{"localId", Json::array({uid.toStdString()})}};

    const std::unique_ptr<QNetworkReply, LaterDeleter> reply(
        m_network.post(request, QByteArray::fromStdString(body.dump())));
    co_await reply.get();
    // Any status but 200 counts as unavailable, not missing. That includes a timeout or connection
    // failure, where the status attribute is absent and toInt gives 0.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        co_return Status::unavailable;
    const QByteArray answer = reply->readAll();
    const Json document = Json::parse(answer.constBegin(), answer.constEnd(), nullptr, false);
    if (!document.is_object())
        co_return Status::unavailable;
    const auto users = document.find("users");
    // An object without a non-empty users array means the uid is unknown. Only the first user is
    // read, and it counts as disabled only when its "disabled" is true.
    if (users == document.end() || !users->is_array() || users->empty())
        co_return Status::missing;
    const Json& user = users->front();
    co_return user.is_object() && user.value("disabled", false) ? Status::disabled : Status::active;
}

} // namespace zorvek::standin
