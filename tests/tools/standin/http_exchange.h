#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QString>

#include <nlohmann/json.hpp>

namespace zorvek::test {

using Json = nlohmann::ordered_json;
using Headers = QList<QPair<QByteArray, QByteArray>>;

// One finished HTTP exchange, as a client saw it. Redirects are not followed.
struct HttpExchange {
    int status = 0; // 0: no HTTP answer
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    Headers headers;
    qint64 elapsedMs = 0;

    QByteArray header(QByteArrayView name) const;
    // The body as JSON; a discarded value when it is not JSON.
    Json json() const;
};

// Sends a request and waits for the answer on a local event loop (at most `timeoutMs`).
HttpExchange sendRequest(const QByteArray& method, const QString& url, const Headers& headers = {},
                         const QByteArray& body = {}, int timeoutMs = 15'000);

// "a=1&b=two%20words": every byte but the unreserved ones percent-encoded, as the program
// encodes its authorization requests and forms.
QByteArray formEncode(const QList<QPair<QString, QString>>& fields);

// The value of `name` in a form-encoded text ("+" is a space), or a null string.
QString formField(QByteArrayView encoded, const QString& name);

// POSTs text fields as multipart/form-data, written by Qt's multipart writer as the program's
// media link request is.
HttpExchange postMultipart(const QString& url, const Headers& headers,
                           const QList<QPair<QByteArray, QByteArray>>& fields);

} // namespace zorvek::test
