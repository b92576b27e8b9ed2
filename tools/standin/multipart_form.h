#pragma once

#include "form_fields.h"

#include <QByteArray>
#include <QString>

#include <variant>

namespace zorvek::standin {

// Reads a multipart/form-data body into its text fields (a file part counts as a field whose
// value is the file's bytes as UTF-8). `contentType` is the request's Content-Type, which names
// the boundary. A sentence saying what is wrong otherwise.
std::variant<FormFields, QString> parseMultipartForm(QByteArrayView contentType,
                                                     QByteArrayView body);

} // namespace zorvek::standin
