/*
 * Builds HttpResponse values: json, error and html all go through text, which sets the body and
 * one Content-Type header, while redirect sets only a Location header and leaves the body empty.
 * reasonPhrase gives the words for the status line.
 */
#include "http_response.h"

namespace zorvek::standin {

HttpResponse HttpResponse::json(int status, const Json& document) {
    return text(status, QByteArray::fromStdString(document.dump()), "application/json");
}

HttpResponse HttpResponse::error(int status, const QString& message, const Json& extra) {
    // message is set first and extra's members are merged over it, so an extra "message" key
    // replaces it; an extra that is not an object adds nothing.
    Json document = {{"message", message.toStdString()}};
    if (extra.is_object())
        document.update(extra);
    return json(status, document);
}

// The QString is encoded to UTF-8 here, which is what the charset in the Content-Type promises.
HttpResponse HttpResponse::html(int status, const QString& document) {
    return text(status, document.toUtf8(), "text/html; charset=utf-8");
}

HttpResponse HttpResponse::text(int status, const QByteArray& body, const QByteArray& contentType) {
    HttpResponse response{.status = status, .body = body};
    response.headers.append({"Content-Type", contentType});
    return response;
}

HttpResponse HttpResponse::redirect(int status, const QUrl& location) {
    HttpResponse response{.status = status};
    // toEncoded() gives percent-encoded ASCII bytes, which fit in a header value.
    response.headers.append({"Location", location.toEncoded()});
    return response;
}

// The first header with that name, in any letter case, or empty bytes when none is set.
QByteArray HttpResponse::header(QByteArrayView name) const {
    for (const auto& [headerName, value] : headers) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    // Any status not listed still gets a phrase, so a status line can always be written; 307 gets
    // "Status".
    default:
        return "Status";
    }
}

} // namespace zorvek::standin
