#pragma once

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

    bool operator==(const MultipartForm&) const = default;
};

} // namespace zorvek
