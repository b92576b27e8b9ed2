#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace zorvek::test {

// The fields of a multipart/form-data body, in order, as (name, value) texts; empty when the
// content type names no boundary. Enough for the text fields our client sends.
inline QList<std::pair<QString, QString>> multipartFields(const QByteArray& contentType,
                                                          const QByteArray& body) {
    QList<std::pair<QString, QString>> fields;
    const qsizetype at = contentType.indexOf("boundary=");
    if (at < 0)
        return fields;
    QByteArray boundary = contentType.mid(at + 9);
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;
    qsizetype from = body.indexOf(delimiter);
    while (from >= 0) {
        const qsizetype start = from + delimiter.size();
        if (body.mid(start, 2) == "--")
            break;
        const qsizetype next = body.indexOf(delimiter, start);
        if (next < 0)
            break;
        // "\r\n" headers "\r\n\r\n" value "\r\n"
        const QByteArray part = body.mid(start + 2, next - start - 4);
        const qsizetype split = part.indexOf("\r\n\r\n");
        const QByteArray headers = part.left(split);
        const qsizetype nameAt = headers.indexOf("name=\"");
        const qsizetype nameEnd = headers.indexOf('"', nameAt + 6);
        fields.append({QString::fromUtf8(headers.mid(nameAt + 6, nameEnd - nameAt - 6)),
                       QString::fromUtf8(part.mid(split + 4))});
        from = next;
    }
    return fields;
}

} // namespace zorvek::test
