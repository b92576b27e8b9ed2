/*
 * Converts between urlencoded text and ordered lists of name/value pairs. Parsing splits on "&"
 * and on the first "=" before decoding, so an encoded "%26" or "%3D" stays inside its value.
 */
#include "form_fields.h"

#include <QUrl>

namespace zorvek::standin {

namespace {

QString decodeComponent(QByteArray component) {
    // "+" becomes a space before percent-decoding, so "%2B" still yields a literal "+".
    component.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(component));
}

} // namespace

FormFields parseFormFields(QByteArrayView encoded) {
    FormFields fields;
    for (const QByteArrayView pair : encoded.toByteArray().split('&')) {
        if (pair.isEmpty())
            continue;
        // Only the first "=" splits the pair: "k=a=b" gives name "k" and value "a=b".
        const qsizetype equals = pair.indexOf('=');
        if (equals < 0) {
            fields.append({decodeComponent(pair.toByteArray()), QString()});
            continue;
        }
        fields.append({decodeComponent(pair.first(equals).toByteArray()),
                       decodeComponent(pair.sliced(equals + 1).toByteArray())});
    }
    return fields;
}

QByteArray encodeFormFields(const FormFields& fields) {
    QByteArray encoded;
    for (const auto& [name, value] : fields) {
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return encoded;
}

// With repeated names, as in "a=1&a=2", the first value "1" is returned.
std::optional<QString> formValue(const FormFields& fields, QStringView name) {
    for (const auto& [fieldName, value] : fields) {
        if (fieldName == name)
            return value;
    }
    return std::nullopt;
}

} // namespace zorvek::standin
