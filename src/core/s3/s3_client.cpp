#include "core/s3/s3_client.h"

#include "core/async/reply_awaiter.h"
#include "core/s3/s3_error.h"
#include "core/s3/s3_uri.h"
#include "core/s3/s3_xml.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace zorvek {

namespace {

using namespace Qt::StringLiterals;

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

QByteArray encodedQuery(const S3Client::Query& query) {
    QByteArray text;
    for (const auto& [name, value] : query) {
        text.append(text.isEmpty() ? '?' : '&');
        text.append(s3::uriEncode(name));
        // A sub-resource without a value ("?uploads") goes out bare, as S3's own clients send it.
        if (!value.isEmpty())
            text.append('=').append(s3::uriEncode(value));
    }
    return text;
}

// The Host header's value: the host as it goes on the wire (IDNA for a named host, brackets
// for an IPv6 address) and the port when the address names one, as Qt itself would send it.
QByteArray hostWithPort(const QString& host, int port) {
    QByteArray text = host.contains(u':') ? '[' + host.toLatin1() + ']' : QUrl::toAce(host);
    if (port != -1)
        text += ':' + QByteArray::number(port);
    return text;
}

} // namespace

S3Client::S3Client(S3ClientConfig config)
    : m_config(std::move(config))
    , m_signer(m_config.accessKeyId, m_config.secretAccessKey, m_config.region, u"s3"_s)
    , m_network(std::make_unique<QNetworkAccessManager>()) {}

S3Client::~S3Client() = default;

S3Client::Target S3Client::target(const QString& key, const Query& query) const {
    QString scheme = u"https"_s;
    QString host = u"s3.%1.amazonaws.com"_s.arg(m_config.region);
    int port = -1;
    QString basePath;
    if (m_config.endpoint) {
        scheme = m_config.endpoint->scheme();
        host = m_config.endpoint->host();
        port = m_config.endpoint->port();
        basePath = m_config.endpoint->path();
        while (basePath.endsWith(u'/'))
            basePath.chop(1);
    }
    Target where;
    if (m_config.pathStyle) {
        where.path = basePath + u'/' + m_config.bucket + u'/' + key;
    } else {
        host = m_config.bucket + u'.' + host;
        where.path = basePath + u'/' + key;
    }
    where.host = hostWithPort(host, port);
    where.url = QUrl::fromEncoded(scheme.toLatin1() + "://" + where.host +
                                      s3::uriEncode(where.path, true) + encodedQuery(query),
                                  QUrl::StrictMode);
    return where;
}

QUrl S3Client::address(const QString& key, const Query& query) const {
    return target(key, query).url;
}

Task<S3Client::Answer> S3Client::send(QString operation, QByteArray method, QString key,
                                      Query query, QByteArray body) {
    if (key.isEmpty())
        throw S3Error(S3Error::Kind::malformed, operation, u"no object key was given"_s);
    const Target where = target(key, query);
    if (!where.url.isValid())
        throw S3Error(S3Error::Kind::malformed, operation,
                      u"the address is not valid: %1"_s.arg(where.url.errorString()));

    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QByteArray amzDate = Sigv4Signer::amzDate(now);
    const QByteArray payloadHash = Sigv4Signer::payloadHash(body);
    Sigv4Request toSign{.method = method,
                        .path = where.path,
                        .query = query,
                        .headers = {{"host", where.host},
                                    {"x-amz-content-sha256", payloadHash},
                                    {"x-amz-date", amzDate}},
                        .payloadHash = payloadHash};
    const Sigv4Signature signature = m_signer.sign(toSign, now);

    QNetworkRequest request(where.url);
    // The Host header is set rather than left to Qt so that what is signed is what is sent.
    request.setRawHeader("Host", where.host);
    request.setRawHeader("x-amz-content-sha256", payloadHash);
    request.setRawHeader("x-amz-date", amzDate);
    request.setRawHeader("Authorization", signature.authorization);
    // A redirect would carry a signature made for another address; S3's own answer says more.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(m_config.transferTimeout.count()));

    QNetworkReply* started = method == "GET" && body.isEmpty()
                                 ? m_network->get(request)
                                 : m_network->sendCustomRequest(request, method, body);
    const std::unique_ptr<QNetworkReply, DeleteLater> reply(co_await started);

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    const QNetworkReply::NetworkError error = reply->error();
    const bool success = status >= 200 && status < 300;
    if (status <= 0 || (success && error != QNetworkReply::NoError)) {
        const QString why =
            error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError
                ? u"nothing was sent or received for %1 s"_s.arg(
                      static_cast<double>(m_config.transferTimeout.count()) / 1000.0)
                : reply->errorString();
        throw S3Error(S3Error::Kind::transport, operation,
                      (status <= 0 ? u"no answer from the storage service (%1)"_s
                                   : u"the answer was cut off (%1)"_s)
                          .arg(why));
    }
    Answer answer{.status = status, .body = reply->readAll(), .etag = reply->rawHeader("ETag")};
    if (!success) {
        if (const auto document = s3::parseErrorDocument(answer.body))
            throw S3Error(
                S3Error::Kind::service, operation,
                u"%1 (%2): %3"_s.arg(document->code, QString::number(status), document->message),
                document->code, status);
        throw S3Error(S3Error::Kind::service, operation,
                      u"HTTP status %1, without an S3 error document"_s.arg(status), QString(),
                      status);
    }
    co_return answer;
}

Task<void> S3Client::putObject(QString key, QByteArray body) {
    Task<Answer> sending = send(u"PutObject"_s, "PUT", std::move(key), Query(), std::move(body));
    co_await std::move(sending);
}

Task<QString> S3Client::createMultipartUpload(QString key) {
    const QString operation = u"CreateMultipartUpload"_s;
    Task<Answer> sending =
        send(operation, "POST", std::move(key), Query{{u"uploads"_s, QString()}}, QByteArray());
    const Answer answer = co_await std::move(sending);
    try {
        co_return s3::readResultField(answer.body, u"InitiateMultipartUploadResult", u"UploadId");
    } catch (const s3::UnexpectedAnswer& unexpected) {
        throw S3Error(S3Error::Kind::malformed, operation,
                      QString::fromStdString(unexpected.what()), QString(), answer.status);
    }
}

Task<QString> S3Client::uploadPart(QString key, QString uploadId, int partNumber, ByteSlice body) {
    const QString operation = u"UploadPart"_s;
    // `body` stays alive in this frame until the answer is in: the request reads its memory.
    Task<Answer> sending =
        send(operation, "PUT", std::move(key),
             Query{{u"partNumber"_s, QString::number(partNumber)}, {u"uploadId"_s, uploadId}},
             body.bytes());
    const Answer answer = co_await std::move(sending);
    if (answer.etag.isEmpty())
        throw S3Error(S3Error::Kind::malformed, operation,
                      u"the answer for part %1 holds no ETag"_s.arg(partNumber), QString(),
                      answer.status);
    co_return QString::fromLatin1(answer.etag);
}

Task<void> S3Client::completeMultipartUpload(QString key, QString uploadId,
                                             QList<S3CompletedPart> parts) {
    const QString operation = u"CompleteMultipartUpload"_s;
    Task<Answer> sending = send(operation, "POST", std::move(key), Query{{u"uploadId"_s, uploadId}},
                                s3::completeMultipartUploadBody(parts));
    const Answer answer = co_await std::move(sending);
    // S3 may answer 200 and still report a failure in the body.
    if (const auto document = s3::parseErrorDocument(answer.body))
        throw S3Error(
            S3Error::Kind::service, operation,
            u"%1 (%2): %3"_s.arg(document->code, QString::number(answer.status), document->message),
            document->code, answer.status);
    try {
        s3::expectDocument(answer.body, u"CompleteMultipartUploadResult");
    } catch (const s3::UnexpectedAnswer& unexpected) {
        throw S3Error(S3Error::Kind::malformed, operation,
                      QString::fromStdString(unexpected.what()), QString(), answer.status);
    }
}

Task<void> S3Client::abortMultipartUpload(QString key, QString uploadId) {
    Task<Answer> sending = send(u"AbortMultipartUpload"_s, "DELETE", std::move(key),
                                Query{{u"uploadId"_s, uploadId}}, QByteArray());
    co_await std::move(sending);
}

Task<QByteArray> S3Client::getObject(QString key) {
    Task<Answer> sending = send(u"GetObject"_s, "GET", std::move(key), Query(), QByteArray());
    Answer answer = co_await std::move(sending);
    co_return std::move(answer.body);
}

} // namespace zorvek
