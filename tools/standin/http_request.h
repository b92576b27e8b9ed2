#pragma once

#include "form_fields.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace zorvek::standin {

// One request as the handlers see it: copied out of the server's own request object, so a
// handler may keep it across a co_await.
struct HttpRequest {
    QByteArray method;        // "GET", "POST", ...
    QStringList pathSegments; // percent-decoded, so "a%2Fb" stays one segment "a/b"
    QString path;             // the path as sent (percent-encoded), for logs and fault rules
    FormFields query;         // form-decoded query parameters, in order
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString origin; // "http://host:port" as the client addressed this server

    // The value of the first header named `name` (any letter case), or empty.
    QByteArray header(QByteArrayView name) const;
    std::optional<QString> queryValue(QStringView name) const { return formValue(query, name); }
    // The body's fields when it is application/x-www-form-urlencoded, else none.
    FormFields formBody() const;
    // The media type of the body without parameters, in lower case ("multipart/form-data").
    QByteArray mediaType() const;
};

} // namespace zorvek::standin
