#pragma once

#include <QString>
#include <QtGlobal>

#include <variant>

namespace zorvek {

// One value as SQLite stores it in this schema: NULL, a 64-bit integer or UTF-8 text.
using SqlValue = std::variant<std::monostate, qint64, QString>;

inline bool isSqlNull(const SqlValue& value) {
    return std::holds_alternative<std::monostate>(value);
}

} // namespace zorvek
