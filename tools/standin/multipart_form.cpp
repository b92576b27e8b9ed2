/*
 * Parses a multipart/form-data body by scanning for "--boundary" delimiters. Each part's headers
 * run to the first blank line, and its field name comes from the Content-Disposition header. Its
 * value runs up to the CRLF that precedes the next delimiter. Fields are appended in body order,
 * and the first malformed spot ends the parse with a message.
 */
#include "multipart_form.h"

namespace zorvek::standin {

namespace {

// The value of parameter `name` in a header value such as
// `form-data; name="event_id"` or `multipart/form-data; boundary=abc`.
QByteArray headerParameter(QByteArrayView value, QByteArrayView name) {
    for (QByteArray part : value.toByteArray().split(';')) {
        part = part.trimmed();
        const qsizetype equals = part.indexOf('=');
        if (equals < 0 || part.first(equals).trimmed().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        QByteArray parameter = part.sliced(equals + 1).trimmed();
        // Only one pair of surrounding double quotes is stripped, so boundary=abc and
        // boundary="abc" both give abc.
        if (parameter.size() >= 2 && parameter.startsWith('"') && parameter.endsWith('"'))
            parameter = parameter.sliced(1, parameter.size() - 2);
        return parameter;
    }
    return {};
}

} // namespace

std::variant<FormFields, QString> parseMultipartForm(QByteArrayView contentType,
                                                     QByteArrayView body) {
    // For "multipart/form-data; boundary=xyz" the delimiter becomes "--xyz".
    const QByteArray boundary = headerParameter(contentType, "boundary");
    if (boundary.isEmpty())
        return QStringLiteral("The multipart body names no boundary");
    const QByteArray delimiter = "--" + boundary;
    const QByteArray data = body.toByteArray();

    // Any bytes before the first delimiter, the preamble, are skipped.
    qsizetype position = data.indexOf(delimiter);
    if (position < 0)
        return QStringLiteral("The multipart body does not contain its boundary");
    FormFields fields;
    while (true) {
        position += delimiter.size();
        // "--" directly after a delimiter marks the closing delimiter; whatever follows it is
        // ignored.
        if (data.mid(position, 2) == "--")
            return fields; // the closing delimiter
        if (data.mid(position, 2) != "\r\n")
            return QStringLiteral("A multipart boundary is not followed by a line break");
        position += 2;

        const qsizetype headersEnd = data.indexOf("\r\n\r\n", position);
        if (headersEnd < 0)
            return QStringLiteral("A multipart part has no end of headers");
        QByteArray name;
        // Header lines are split on '\n' and trimmed, which also drops each '\r'. If several
        // Content-Disposition lines appear, the last one sets the name.
        for (const QByteArray& line : data.sliced(position, headersEnd - position).split('\n')) {
            const QByteArray header = line.trimmed();
            const qsizetype colon = header.indexOf(':');
            if (colon > 0 && header.first(colon).trimmed().compare("Content-Disposition",
                                                                   Qt::CaseInsensitive) == 0)
                name = headerParameter(header.sliced(colon + 1), "name");
        }
        if (name.isEmpty())
            return QStringLiteral("A multipart part has no field name");

        const qsizetype valueStart = headersEnd + 4;
        // The CRLF before a delimiter belongs to the delimiter, not the value. With boundary xyz,
        // a value "ab" sits between the blank header line and "\r\n--xyz".
        const qsizetype next = data.indexOf("\r\n" + delimiter, valueStart);
        if (next < 0)
            return QStringLiteral("The multipart body ends inside the field \"%1\"")
                .arg(QString::fromUtf8(name));
        fields.append({QString::fromUtf8(name),
                       QString::fromUtf8(data.sliced(valueStart, next - valueStart))});
        // Moves past the CRLF to the delimiter itself, so the next loop step skips the delimiter
        // and inspects what follows it.
        position = next + 2;
    }
}

} // namespace zorvek::standin
