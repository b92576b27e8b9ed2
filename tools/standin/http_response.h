#pragma once

#include "json.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace zorvek::standin {

// One answer, written by HttpService. Content-Length is added unless the body is to be ended
// by closing the connection (a download without a known length).
struct HttpResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool closeDelimited = false;

    static HttpResponse json(int status, const Json& document);
    // {"message": message} plus the members of `extra`: how every refusal of the stand-in reads.
    static HttpResponse error(int status, const QString& message, const Json& extra = {});
    static HttpResponse html(int status, const QString& document);
    static HttpResponse text(int status, const QByteArray& body, const QByteArray& contentType);
    static HttpResponse redirect(int status, const QUrl& location);

    QByteArray header(QByteArrayView name) const;
};

// "OK", "Not Found", ... for the status line.
QByteArray reasonPhrase(int status);

} // namespace zorvek::standin
