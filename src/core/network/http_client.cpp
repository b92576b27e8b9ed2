#include "core/network/http_client.h"

#include "core/async/reply_awaiter.h"
#include "core/network/single_send_body.h"
#include "core/utils/delete_later.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace zorvek {

namespace {

// Watches one reply for the two time-outs and aborts it when one runs out, remembering which.
// A child of the reply, so it goes with it.
//
// The connect time-out counts from the moment a connection starts for the reply. Qt keeps at most
// six connections per host and queues the other requests; a request waiting there has not begun
// to connect, and timing it out would fail it for its neighbours' slowness. The wait in the
// queue has a bound of its own, long enough for the requests ahead to meet their deadlines.
class ReplyDeadline final : public QObject {
public:
    ReplyDeadline(QNetworkReply* reply, const HttpTimeouts& timeouts)
        : QObject(reply)
        , m_reply(reply)
        , m_connect(timeouts.connect)
        , m_receive(timeouts.receive) {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &ReplyDeadline::expire);

        connect(reply, &QNetworkReply::socketStartedConnecting, this, &ReplyDeadline::connecting);
        // Any of these shows the connection is up; the later ones also show that the exchange
        // is alive, which restarts the receive time-out.
        connect(reply, &QNetworkReply::requestSent, this, &ReplyDeadline::alive);
        connect(reply, &QNetworkReply::encrypted, this, &ReplyDeadline::alive);
        connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyDeadline::alive);
        connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
            if (sent > 0)
                alive();
        });
        connect(reply, &QNetworkReply::downloadProgress, this, &ReplyDeadline::alive);
        connect(reply, &QNetworkReply::finished, &m_timer, &QTimer::stop);

        if (m_connect) {
            m_phase = Phase::queued;
            m_timer.start(*m_connect + 2 * m_receive.value_or(*m_connect));
        } else {
            alive();
        }
    }

    std::optional<HttpFailureKind> expired() const { return m_expired; }

private:
    enum class Phase { queued, connecting, exchanging };

    void connecting() {
        if (m_phase != Phase::queued || !m_connect)
            return;
        m_phase = Phase::connecting;
        m_timer.start(*m_connect);
    }

    void alive() {
        m_phase = Phase::exchanging;
        if (m_receive)
            m_timer.start(*m_receive);
        else
            m_timer.stop();
    }

    void expire() {
        if (!m_reply || m_reply->isFinished())
            return;
        m_expired = m_phase == Phase::exchanging ? HttpFailureKind::receiveTimeout
                                                 : HttpFailureKind::connectionTimeout;
        m_reply->abort();
    }

    QPointer<QNetworkReply> m_reply;
    std::optional<std::chrono::milliseconds> m_connect;
    std::optional<std::chrono::milliseconds> m_receive;
    QTimer m_timer;
    Phase m_phase = Phase::exchanging;
    std::optional<HttpFailureKind> m_expired;
};

// GET, HEAD, PUT, DELETE and OPTIONS mean the same when sent twice; POST and PATCH do not.
bool isIdempotent(const QByteArray& method) {
    for (const char* safe : {"GET", "HEAD", "PUT", "DELETE", "OPTIONS"}) {
        if (method == safe)
            return true;
    }
    return false;
}

// Sends a body that Qt reads only once: should the connection close before any answer, the
// call fails instead of Qt sending it again on a new connection, which for a POST could make
// the service register or create a thing twice.
QNetworkReply* sendOnce(QNetworkAccessManager& network, QNetworkRequest request,
                        const QByteArray& method, QByteArray body) {
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    auto* device = new SingleSendBody(std::move(body));
    QNetworkReply* reply = network.sendCustomRequest(request, method, device);
    device->setParent(reply);
    return reply;
}

QNetworkReply* start(QNetworkAccessManager& network, const HttpRequest& request) {
    QNetworkRequest netRequest(request.url);
    for (const auto& [name, value] : request.headers)
        netRequest.setRawHeader(name, value);
    netRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                            QNetworkRequest::NoLessSafeRedirectPolicy);

    QByteArray body = request.body;
    if (request.multipart) {
        const QByteArray boundary = request.multipart->makeBoundary();
        netRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                             QByteArray("multipart/form-data; boundary=") + boundary);
        body = request.multipart->encode(boundary);
    } else if (!request.contentType.isEmpty()) {
        netRequest.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
    }
    if (body.isEmpty() && request.method == "GET")
        return network.get(netRequest);
    if (!isIdempotent(request.method))
        return sendOnce(network, netRequest, request.method, std::move(body));
    return network.sendCustomRequest(netRequest, request.method, body);
}

// Qt's messages name the whole address; the query (where an API key rides) stays out of it.
QString failureMessageOf(const QNetworkReply& reply) {
    // Only a body sent once makes this: the connection closed before any answer.
    if (reply.error() == QNetworkReply::ContentReSendError)
        return QStringLiteral("The connection was closed before the server answered");
    QString message = reply.errorString();
    const QUrl url = reply.request().url();
    if (url.hasQuery()) {
        message.replace(url.toString(), url.toString(QUrl::RemoveQuery));
        message.replace(url.toString(QUrl::FullyEncoded),
                        url.toString(QUrl::RemoveQuery | QUrl::FullyEncoded));
    }
    return message;
}

} // namespace

HttpClient::HttpClient(HttpTimeouts timeouts)
    : m_timeouts(timeouts)
    , m_network(std::make_unique<QNetworkAccessManager>()) {}

HttpClient::~HttpClient() = default;

void HttpClient::setRequestHook(RequestHook hook) {
    m_hook = std::move(hook);
}

Task<HttpResponse> HttpClient::send(HttpRequest request) {
    const auto life = m_lifetime.flag();
    if (m_hook) {
        Task<void> hooked = m_hook(request);
        co_await std::move(hooked);
        if (life->disposed())
            co_return HttpResponse{.failure = HttpFailureKind::cancelled,
                                   .failureMessage = QStringLiteral("The client was closed")};
    }

    QNetworkReply* started = start(*m_network, request);
    const QPointer<ReplyDeadline> deadline = new ReplyDeadline(started, m_timeouts);
    const std::unique_ptr<QNetworkReply, DeleteLater> reply(co_await started);

    HttpResponse response;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    const bool answered = status.isValid() && status.toInt() > 0;
    const std::optional<HttpFailureKind> expired =
        deadline ? deadline->expired() : std::optional<HttpFailureKind>{};

    if (answered && !expired &&
        (error == QNetworkReply::NoError || status.toInt() < 200 || status.toInt() >= 300)) {
        response.status = status.toInt();
        response.body = reply->readAll();
        response.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        if (*response.status < 200 || *response.status >= 300) {
            response.failure = HttpFailureKind::badResponse;
            response.failureMessage =
                error == QNetworkReply::NoError
                    ? QStringLiteral("The server answered with status %1").arg(*response.status)
                    : failureMessageOf(*reply);
        }
        co_return response;
    }
    if (!answered && error == QNetworkReply::NoError) {
        // No HTTP status at all (a scheme without one): the answer counts as a 200.
        response.status = 200;
        response.body = reply->readAll();
        response.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        co_return response;
    }
    // Failed without a usable answer: refused, timed out, cut off half-way, cancelled.
    response.failure = expired ? *expired : failureKindOf(error);
    response.failureMessage =
        expired ? (*expired == HttpFailureKind::connectionTimeout
                       ? QStringLiteral("The connection was not established in time")
                       : QStringLiteral("The server did not answer in time"))
                : failureMessageOf(*reply);
    co_return response;
}

} // namespace zorvek
