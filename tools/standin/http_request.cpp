/*
 * Reads a copied request: header lookup ignores letter case and takes the first match, and
 * formBody decodes the body only for form-urlencoded content.
 */
#include "http_request.h"

namespace zorvek::standin {

QByteArray HttpRequest::header(QByteArrayView name) const {
    for (const auto& [headerName, value] : headers) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QByteArray HttpRequest::mediaType() const {
    const QByteArray contentType = header("Content-Type");
    const qsizetype semicolon = contentType.indexOf(';');
    // For example, "Application/X-WWW-Form-Urlencoded; charset=UTF-8" becomes
    // "application/x-www-form-urlencoded".
    return (semicolon < 0 ? contentType : contentType.first(semicolon)).trimmed().toLower();
}

FormFields HttpRequest::formBody() const {
    if (mediaType() != "application/x-www-form-urlencoded")
        return {};
    return parseFormFields(body);
}

} // namespace zorvek::standin
