#pragma once

#include "core/platform/preferences_store.h"

#include <QByteArray>
#include <QString>

#include <variant>

// The preferences file's text: one JSON object whose members are the values, each a string, a
// number or a boolean.
namespace zorvek::preferencesFile {

// The values the bytes hold, or a phrase saying why they are not a preferences file ("it is not
// valid JSON"), fit to follow "ignored because".
std::variant<PreferencesStore::Values, QString> read(const QByteArray& bytes);

// The file's text for `values`, indented, ending in a new line.
QByteArray write(const PreferencesStore::Values& values);

} // namespace zorvek::preferencesFile
