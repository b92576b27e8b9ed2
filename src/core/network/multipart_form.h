#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace zorvek {

// A multipart/form-data body of text fields, sent in the order they were added.
struct MultipartForm {
    QList<std::pair<QString, QString>> fields;

    MultipartForm& add(const QString& name, const QString& value) {
        fields.append({name, value});
        return *this;
    }

    // "FormData(name=value, ...)": how the form shows in a log line, where it has no JSON form.
    QString toString() const;

    // The multipart/form-data body with `boundary` between the fields: each field a part with
    // only its Content-Disposition header and its UTF-8 value.
    QByteArray encode(const QByteArray& boundary) const;
    // A boundary that none of the values contains.
    QByteArray makeBoundary() const;

    bool operator==(const MultipartForm&) const = default;
};

} // namespace zorvek
