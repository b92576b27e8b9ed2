/*
 * Renders a MultipartForm as a log line and as a multipart/form-data body. makeBoundary picks a
 * separator that none of the values contains, and that separator is passed to encode, which does
 * not check the values itself.
 */
#include "core/network/multipart_form.h"

#include <QStringList>
#include <QUuid>

#include <algorithm>

namespace zorvek {

QString MultipartForm::toString() const {
    QStringList parts;
    parts.reserve(fields.size());
    for (const auto& [name, value] : fields)
        parts << name + u'=' + value;
    return QStringLiteral("FormData(") + parts.join(QStringLiteral(", ")) + u')';
}

QByteArray MultipartForm::encode(const QByteArray& boundary) const {
    QByteArray body;
    for (const auto& [name, value] : fields) {
        QByteArray quotedName = name.toUtf8();
        // A '"' would close the quoted name early, so it is written as %22.
        quotedName.replace('"', "%22");
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + quotedName +
                "\"\r\n\r\n" + value.toUtf8() + "\r\n";
    }
    // The closing delimiter, "--boundary--", ends the body.
    body += "--" + boundary + "--\r\n";
    return body;
}

QByteArray MultipartForm::makeBoundary() const {
    for (;;) {
        const QByteArray boundary = "zorvek-form-" + QUuid::createUuid().toByteArray(QUuid::Id128);
        // Retries with a fresh random UUID while any UTF-8 value contains the candidate.
        const bool clear = std::none_of(fields.cbegin(), fields.cend(), [&](const auto& field) {
            return field.second.toUtf8().contains(boundary);
        });
        if (clear)
            return boundary;
    }
}

} // namespace zorvek
