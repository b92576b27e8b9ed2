#include "core/s3/s3_client.h"

#include "core/async/reply_awaiter.h"
#include "core/async/timer_awaiter.h"
#include "core/async/worker_pool.h"
#include "core/network/single_send_body.h"
#include "core/s3/s3_error.h"
#include "core/s3/s3_uri.h"
#include "core/s3/s3_xml.h"
#include "core/utils/delete_later.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace zorvek {

namespace {

using namespace Qt::StringLiterals;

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

// "SlowDown (503): Please reduce your request rate."
S3Error serviceError(const QString& operation, const s3::ErrorDocument& document, int status) {
    return S3Error(S3Error::Kind::service, operation,
                   u"%1 (%2): %3"_s.arg(document.code, QString::number(status), document.message),
                   document.code, status);
}

S3Error::Connection connectionOf(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return S3Error::Connection::refused;
    case QNetworkReply::RemoteHostClosedError:
    // Only a body that refuses to be sent twice makes this: the connection closed before the
    // answer and Qt wanted to send the request again.
    case QNetworkReply::ContentReSendError:
        return S3Error::Connection::closed;
    // The transfer time-out aborts the reply; nothing else here does.
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return S3Error::Connection::timedOut;
    default:
        return S3Error::Connection::failed;
    }
}

// What a signing job hands back: the headers that prove the request.
struct SignedHeaders {
    QByteArray payloadHash;
    QByteArray amzDate;
    QByteArray authorization;
};

} // namespace

S3Client::S3Client(S3ClientConfig config)
    : m_config(std::move(config))
    , m_signer(std::make_shared<const Sigv4Signer>(m_config.accessKeyId, m_config.secretAccessKey,
                                                   m_config.region, u"s3"_s))
    , m_ownWorkers(m_config.signingWorkers ? nullptr
                                           : std::make_unique<WorkerPool>(u"s3-signing"_s, 1))
    , m_workers(m_config.signingWorkers ? m_config.signingWorkers : m_ownWorkers.get())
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

Task<S3Client::Answer> S3Client::send(Call call) {
    for (int attempt = 1;; ++attempt) {
        std::optional<S3Error> failure;
        try {
            Task<Answer> trying = this->attempt(call);
            Answer answer = co_await std::move(trying);
            if (call.check)
                call.check(answer);
            co_return answer;
        } catch (const S3Error& error) {
            failure = error;
        }
        const std::optional<std::chrono::milliseconds> wait =
            m_config.retry.waitBeforeRetry(*failure, attempt);
        if (!wait)
            throw *failure;
        announceRetry(call, attempt + 1, *wait, *failure);
        co_await delay(*wait);
    }
}

void S3Client::announceRetry(const Call& call, int attempt, std::chrono::milliseconds wait,
                             const S3Error& failure) const {
    if (!m_config.onRetry)
        return;
    m_config.onRetry(S3RetryNotice{.operation = call.operation,
                                   .key = call.key,
                                   .partNumber = call.partNumber,
                                   .attempt = attempt,
                                   .maxAttempts = m_config.retry.maxAttempts(),
                                   .wait = wait,
                                   .reason = failure.detail()});
}

Task<S3Client::Answer> S3Client::attempt(Call& call) {
    const QString& operation = call.operation;
    if (call.key.isEmpty() && !call.onBucket)
        throw S3Error(S3Error::Kind::malformed, operation, u"no object key was given"_s);
    const Target where = target(call.key, call.query);
    if (!where.url.isValid())
        throw S3Error(S3Error::Kind::malformed, operation,
                      u"the address is not valid: %1"_s.arg(where.url.errorString()));

    // Signed now, not when the call began: an attempt after a long wait needs a fresh date. The
    // body is hashed once, with the first attempt.
    const QDateTime now = m_config.clock();
    auto signJob = [signer = m_signer, method = call.method, path = where.path, query = call.query,
                    host = where.host, body = call.body, known = call.payloadHash, now] {
        const QByteArray hash = known.isEmpty() ? Sigv4Signer::payloadHash(body) : known;
        const QByteArray date = Sigv4Signer::amzDate(now);
        const Sigv4Request toSign{
            .method = method,
            .path = path,
            .query = query,
            .headers = {{"host", host}, {"x-amz-content-sha256", hash}, {"x-amz-date", date}},
            .payloadHash = hash};
        return SignedHeaders{.payloadHash = hash,
                             .amzDate = date,
                             .authorization = signer->sign(toSign, now).authorization};
    };
    Task<SignedHeaders> signing = m_workers->run(std::move(signJob));
    const SignedHeaders signature = co_await std::move(signing);
    call.payloadHash = signature.payloadHash;

    QNetworkRequest request(where.url);
    // The Host header is set rather than left to Qt so that what is signed is what is sent.
    request.setRawHeader("Host", where.host);
    request.setRawHeader("x-amz-content-sha256", signature.payloadHash);
    request.setRawHeader("x-amz-date", signature.amzDate);
    request.setRawHeader("Authorization", signature.authorization);
    // A redirect would carry a signature made for another address; S3's own answer says more.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(m_config.transferTimeout.count()));

    QNetworkReply* started = start(request, call);
    const std::unique_ptr<QNetworkReply, DeleteLater> reply(co_await started);

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    const QNetworkReply::NetworkError error = reply->error();
    const bool success = status >= 200 && status < 300;
    if (status <= 0 || (success && error != QNetworkReply::NoError))
        throw transportFailure(operation, *reply, status);
    Answer answer{.status = status, .body = reply->readAll(), .etag = reply->rawHeader("ETag")};
    if (!success) {
        if (const auto document = s3::parseErrorDocument(answer.body))
            throw serviceError(operation, *document, status);
        throw S3Error(S3Error::Kind::service, operation,
                      u"HTTP status %1, without an S3 error document"_s.arg(status), QString(),
                      status);
    }
    co_return answer;
}

QNetworkReply* S3Client::start(const QNetworkRequest& request, const Call& call) {
    if (call.method == "GET" && call.body.isEmpty())
        return m_network->get(request);
    if (call.method != "POST")
        return m_network->sendCustomRequest(request, call.method, call.body);
    // Qt sends a request again on its own, with the same signature and without telling anyone,
    // when the connection closes before any answer. For a PUT or a DELETE that is harmless, and
    // their bodies keep Qt's copy-free path; a POST goes out with a body Qt cannot rewind, so a
    // CreateMultipartUpload never leaves a second upload behind and only the policy decides
    // whether a CompleteMultipartUpload is sent again.
    QNetworkRequest once = request;
    once.setHeader(QNetworkRequest::ContentLengthHeader, call.body.size());
    auto* body = new SingleSendBody(call.body);
    QNetworkReply* reply = m_network->sendCustomRequest(once, call.method, body);
    body->setParent(reply);
    return reply;
}

S3Error S3Client::transportFailure(const QString& operation, const QNetworkReply& reply,
                                   int status) const {
    const QNetworkReply::NetworkError error = reply.error();
    const S3Error::Connection connection = connectionOf(error);
    QString why = reply.errorString();
    if (connection == S3Error::Connection::timedOut)
        why = u"nothing was sent or received for %1 s"_s.arg(
            static_cast<double>(m_config.transferTimeout.count()) / 1000.0);
    else if (error == QNetworkReply::ContentReSendError)
        why = u"Connection closed"_s;
    return S3Error::transport(operation,
                              (status <= 0 ? u"no answer from the storage service (%1)"_s
                                           : u"the answer was cut off (%1)"_s)
                                  .arg(why),
                              connection, status > 0 ? std::optional(status) : std::nullopt);
}

Task<void> S3Client::putObject(QString key, QByteArray body) {
    Task<Answer> sending = send(
        Call{.operation = u"PutObject"_s, .method = "PUT", .key = key, .body = std::move(body)});
    co_await std::move(sending);
}

Task<QString> S3Client::createMultipartUpload(QString key) {
    const QString operation = u"CreateMultipartUpload"_s;
    Task<Answer> sending = send(Call{.operation = operation,
                                     .method = "POST",
                                     .key = key,
                                     .query = Query{{u"uploads"_s, QString()}}});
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
    Task<Answer> sending = send(Call{
        .operation = operation,
        .method = "PUT",
        .key = key,
        .query = Query{{u"partNumber"_s, QString::number(partNumber)}, {u"uploadId"_s, uploadId}},
        .body = body.bytes(),
        .partNumber = partNumber});
    const Answer answer = co_await std::move(sending);
    if (answer.etag.isEmpty())
        throw S3Error(S3Error::Kind::malformed, operation,
                      u"the answer for part %1 holds no ETag"_s.arg(partNumber), QString(),
                      answer.status);
    // The ETag goes back in CompleteMultipartUpload's XML body, which cannot carry every byte.
    const QString etag = QString::fromLatin1(answer.etag);
    if (!s3::isXmlText(etag))
        throw S3Error(
            S3Error::Kind::malformed, operation,
            u"the answer for part %1 holds an ETag with control characters"_s.arg(partNumber),
            QString(), answer.status);
    co_return etag;
}

Task<void> S3Client::completeMultipartUpload(QString key, QString uploadId,
                                             QList<S3CompletedPart> parts) {
    const QString operation = u"CompleteMultipartUpload"_s;
    // S3 may answer 200 and still report a failure in the body; such a failure is retried like
    // a failing status.
    const auto check = [operation](const Answer& answer) {
        if (const auto document = s3::parseErrorDocument(answer.body))
            throw serviceError(operation, *document, answer.status);
    };
    Task<Answer> sending = send(Call{.operation = operation,
                                     .method = "POST",
                                     .key = key,
                                     .query = Query{{u"uploadId"_s, uploadId}},
                                     .body = s3::completeMultipartUploadBody(parts),
                                     .check = check});
    const Answer answer = co_await std::move(sending);
    try {
        s3::expectDocument(answer.body, u"CompleteMultipartUploadResult");
    } catch (const s3::UnexpectedAnswer& unexpected) {
        throw S3Error(S3Error::Kind::malformed, operation,
                      QString::fromStdString(unexpected.what()), QString(), answer.status);
    }
}

Task<void> S3Client::abortMultipartUpload(QString key, QString uploadId) {
    Task<Answer> sending = send(Call{.operation = u"AbortMultipartUpload"_s,
                                     .method = "DELETE",
                                     .key = key,
                                     .query = Query{{u"uploadId"_s, uploadId}}});
    co_await std::move(sending);
}

Task<QList<S3ListedPart>> S3Client::listParts(QString key, QString uploadId) {
    const QString operation = u"ListParts"_s;
    QList<S3ListedPart> parts;
    int marker = 0;
    for (;;) {
        Query query{{u"uploadId"_s, uploadId}};
        if (marker > 0)
            query.append({u"part-number-marker"_s, QString::number(marker)});
        Task<Answer> sending =
            send(Call{.operation = operation, .method = "GET", .key = key, .query = query});
        const Answer answer = co_await std::move(sending);
        s3::ListPartsPage page;
        try {
            page = s3::parseListPartsResult(answer.body);
        } catch (const s3::UnexpectedAnswer& unexpected) {
            throw S3Error(S3Error::Kind::malformed, operation,
                          QString::fromStdString(unexpected.what()), QString(), answer.status);
        }
        parts.append(page.parts);
        if (!page.truncated)
            co_return parts;
        // A marker that does not move on would list the same page for ever.
        if (page.nextPartNumberMarker <= marker)
            throw S3Error(S3Error::Kind::malformed, operation,
                          u"the part list does not move past part %1"_s.arg(marker), QString(),
                          answer.status);
        marker = page.nextPartNumberMarker;
    }
}

Task<QList<S3ListedUpload>> S3Client::listMultipartUploads(QString prefix) {
    const QString operation = u"ListMultipartUploads"_s;
    if (prefix.isEmpty())
        throw S3Error(S3Error::Kind::malformed, operation,
                      u"the bucket's uploads are only listed by a key prefix"_s, QString(), 0);
    QList<S3ListedUpload> uploads;
    QString keyMarker;
    QString uploadIdMarker;
    for (;;) {
        Query query{{u"uploads"_s, QString()}, {u"prefix"_s, prefix}};
        if (!keyMarker.isEmpty())
            query.append({u"key-marker"_s, keyMarker});
        if (!uploadIdMarker.isEmpty())
            query.append({u"upload-id-marker"_s, uploadIdMarker});
        Task<Answer> sending =
            send(Call{.operation = operation, .method = "GET", .query = query, .onBucket = true});
        const Answer answer = co_await std::move(sending);
        s3::ListMultipartUploadsPage page;
        try {
            page = s3::parseListMultipartUploadsResult(answer.body);
        } catch (const s3::UnexpectedAnswer& unexpected) {
            throw S3Error(S3Error::Kind::malformed, operation,
                          QString::fromStdString(unexpected.what()), QString(), answer.status);
        }
        uploads.append(page.uploads);
        if (!page.truncated)
            co_return uploads;
        // Markers that do not move on would list the same page for ever. Keys come in order;
        // the uploads of one key in the order they were begun, not by id.
        if (page.nextKeyMarker < keyMarker ||
            (page.nextKeyMarker == keyMarker && page.nextUploadIdMarker == uploadIdMarker))
            throw S3Error(S3Error::Kind::malformed, operation,
                          u"the upload list does not move past key %1"_s.arg(keyMarker), QString(),
                          answer.status);
        keyMarker = page.nextKeyMarker;
        uploadIdMarker = page.nextUploadIdMarker;
    }
}

Task<QByteArray> S3Client::getObject(QString key) {
    Task<Answer> sending = send(Call{.operation = u"GetObject"_s, .method = "GET", .key = key});
    Answer answer = co_await std::move(sending);
    co_return std::move(answer.body);
}

} // namespace zorvek
