/*
 * Blocking HTTP helpers for tests. Each request goes through a QNetworkAccessManager that lives
 * only for that call. finish then waits on a local QEventLoop until the reply ends or the timeout
 * fires, and copies status, error, body, headers and elapsed time into an HttpExchange.
 * makeRequest turns off automatic redirect following, so the caller sees a redirect answer itself.
 * formEncode and formField build and read form-encoded text without touching the network.
 */
#include "http_exchange.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace zorvek::test {

// Scans the pairs in order and returns the first whose name matches without regard to case, so
// with duplicate names only the first value is seen. An absent header yields a null QByteArray.
QByteArray HttpExchange::header(QByteArrayView name) const {
    for (const auto& [headerName, value] : headers) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// The last argument turns exceptions off, so an empty or non-JSON body yields a discarded value
// instead of throwing.
Json HttpExchange::json() const {
    return Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
}

namespace {

// Owns the reply and deletes it on every return path. The loop quits on whichever comes first: the
// finished signal or the single-shot timer, which uses the loop as its context.
HttpExchange finish(QNetworkReply* rawReply, const QElapsedTimer& clock, int timeoutMs) {
    std::unique_ptr<QNetworkReply> reply(rawReply);
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // A reply that already completed would never deliver finished to the loop, so the loop is not
    // entered for it.
    if (!reply->isFinished())
        loop.exec();

    HttpExchange exchange;
    // The clock was started by the caller before the request was sent, so request setup is counted
    // too.
    exchange.elapsedMs = clock.elapsed();
    // Still unfinished here means the timer ended the wait. The exchange keeps status 0, an empty
    // body and empty headers, with TimeoutError as its error.
    if (!reply->isFinished()) {
        reply->abort();
        exchange.error = QNetworkReply::TimeoutError;
        return exchange;
    }
    // Without an HTTP answer (a refused connection, for example) the attribute is invalid, and
    // toInt gives 0, matching the struct's meaning of 0.
    exchange.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Qt also reports HTTP error statuses such as 404 as a network error, so status and error can
    // both be set.
    exchange.error = reply->error();
    exchange.body = reply->readAll();
    exchange.headers = reply->rawHeaderPairs();
    return exchange;
}

QNetworkRequest makeRequest(const QString& url, const Headers& headers) {
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    return request;
}

} // namespace

// Joins name=value pairs with '&' in the given order. toPercentEncoding leaves only ASCII letters,
// digits and - . _ ~ bare, so a space becomes %20, never '+'. For example, {a,1},{b,two words}
// gives a=1&b=two%20words.
QByteArray formEncode(const QList<QPair<QString, QString>>& fields) {
    QByteArray encoded;
    for (const auto& [name, value] : fields) {
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return encoded;
}

// Returns the value of the first pair whose decoded name equals name. Pairs with no '=' or with an
// empty name are skipped, so a bare "flag" reads as a null string, the same as an absent field.
QString formField(QByteArrayView encoded, const QString& name) {
    for (const QByteArray& pair : encoded.toByteArray().split('&')) {
        const qsizetype equals = pair.indexOf('=');
        const auto decode = [](QByteArray part) {
            // '+' becomes a space before percent-decoding, so a literal plus must arrive as %2B.
            // The replace edits the copy taken by value.
            return QString::fromUtf8(QByteArray::fromPercentEncoding(part.replace('+', ' ')));
        };
        if (equals > 0 && decode(pair.first(equals)) == name)
            return decode(pair.sliced(equals + 1));
    }
    return {};
}

// finish returns before the manager goes out of scope, so the reply never outlives it.
HttpExchange sendRequest(const QByteArray& method, const QString& url, const Headers& headers,
                         const QByteArray& body, int timeoutMs) {
    QNetworkAccessManager network;
    QElapsedTimer clock;
    clock.start();
    return finish(network.sendCustomRequest(makeRequest(url, headers), method, body), clock,
                  timeoutMs);
}

// Each field becomes one form-data part named by its raw bytes. The wait uses a fixed 15 s timeout
// rather than a parameter.
HttpExchange postMultipart(const QString& url, const Headers& headers,
                           const QList<QPair<QByteArray, QByteArray>>& fields) {
    QNetworkAccessManager network;
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto& [name, value] : fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QByteArray("form-data; name=\"" + name + '"'));
        part.setBody(value);
        multipart->append(part);
    }
    QElapsedTimer clock;
    clock.start();
    QNetworkReply* reply = network.post(makeRequest(url, headers), multipart);
    // Parented to the reply, the multipart stays alive while Qt streams it and is deleted when
    // finish destroys the reply.
    multipart->setParent(reply);
    return finish(reply, clock, 15'000);
}

} // namespace zorvek::test
