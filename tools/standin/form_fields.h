#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace zorvek::standin {

// Name/value pairs of an application/x-www-form-urlencoded body or a URL query, in order.
using FormFields = QList<QPair<QString, QString>>;

// Decodes "a=1&b=two+words&c=%26": "+" is a space and %XX a byte of UTF-8. A pair without "="
// has an empty value; empty pairs are skipped.
FormFields parseFormFields(QByteArrayView encoded);

// The inverse of parseFormFields: every byte but the unreserved ones is percent-encoded.
QByteArray encodeFormFields(const FormFields& fields);

// The first value named `name`, if any.
std::optional<QString> formValue(const FormFields& fields, QStringView name);

} // namespace zorvek::standin
