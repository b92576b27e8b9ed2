#pragma once

#include "core/network/multipart_form.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <optional>
#include <utility>

namespace zorvek {

// One HTTP request as the client sends it: the full address (query included), the headers and
// either raw bytes of a given content type or a multipart form.
struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray contentType;
    QByteArray body;
    std::optional<MultipartForm> multipart;

    // Replaces a header of the same name (compared without regard to case), or adds it.
    void setHeader(const QByteArray& name, const QByteArray& value);
    // The value of a header, or nothing.
    std::optional<QByteArray> header(const QByteArray& name) const;
};

} // namespace zorvek
