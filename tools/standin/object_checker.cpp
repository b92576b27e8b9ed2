/*
 * Sends a HEAD request for one key to the configured S3 endpoint and turns the answer into present
 * (with Content-Length as the size), missing, or unavailable with a reason. When there is no
 * endpoint, it answers present and sends no request.
 */
#include "object_checker.h"

#include "core/async/reply_awaiter.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace zorvek::standin {

namespace {

constexpr int headTimeoutMs = 5000;

// Deletion of the reply is deferred to the event loop instead of happening inside the coroutine
// frame that is being torn down.
struct LaterDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

} // namespace

ObjectChecker::ObjectChecker(std::optional<QUrl> endpoint, QString bucket)
    : m_endpoint(std::move(endpoint))
    , m_bucket(std::move(bucket)) {}

Task<ObjectChecker::Result> ObjectChecker::check(const QString& key) {
    if (!m_endpoint)
        co_return Result{.outcome = Result::Outcome::present};

    // Path-style address; every byte of the key but "/" and the unreserved ones is escaped, as
    // S3 expects it in the canonical path.
    QByteArray base = m_endpoint->toEncoded();
    while (base.endsWith('/'))
        base.chop(1);
    const QUrl url = QUrl::fromEncoded(base + '/' + QUrl::toPercentEncoding(m_bucket) + '/' +
                                       QUrl::toPercentEncoding(key, "/"));
    QNetworkRequest request(url);
    request.setRawHeader("x-amz-content-sha256", "UNSIGNED-PAYLOAD");
    // If the HEAD takes longer than five seconds, it is aborted without an HTTP status, so it
    // falls through to the unavailable branch and reports the reply's error text.
    request.setTransferTimeout(headTimeoutMs);

    const std::unique_ptr<QNetworkReply, LaterDeleter> reply(m_network.head(request));
    co_await reply.get();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 200) {
        co_return Result{.outcome = Result::Outcome::present,
                         .sizeBytes =
                             reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()};
    }
    if (status == 404)
        co_return Result{.outcome = Result::Outcome::missing};
    co_return Result{.outcome = Result::Outcome::unavailable,
                     .detail = status != 0
                                   ? QStringLiteral("the bucket answered HTTP %1").arg(status)
                                   : reply->errorString()};
}

} // namespace zorvek::standin
