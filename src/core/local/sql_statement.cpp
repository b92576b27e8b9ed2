/*
 * Wraps one use of a cached SQLiteCpp statement. Values are bound by their variant type, rows are
 * stepped, and columns are read back as QString or qint64, with the optional readers turning NULL
 * into std::nullopt. The destructor resets the statement and clears its bindings before the next
 * SqlStatement uses it.
 */
#include "core/local/sql_statement.h"

#include <SQLiteCpp/Column.h>

#include <cstdint>
#include <string>

namespace zorvek {

SqlStatement::~SqlStatement() {
    // tryReset reports failure through its return value instead of throwing, so this destructor
    // cannot throw while an exception is already unwinding.
    m_statement.tryReset();
    try {
        m_statement.clearBindings();
    } catch (...) {
        // Clearing cannot fail in SQLite; the next use rebinds every parameter anyway.
    }
}

// The monostate alternative reaches the last branch, which binds NULL.
void SqlStatement::bind(int index, const SqlValue& value) {
    if (const auto* text = std::get_if<QString>(&value))
        bind(index, *text);
    else if (const auto* number = std::get_if<qint64>(&value))
        bind(index, *number);
    else
        m_statement.bind(index);
}

void SqlStatement::bind(int index, const QString& text) {
    m_statement.bind(index, text.toStdString());
}

void SqlStatement::bind(int index, qint64 value) {
    m_statement.bind(index, static_cast<std::int64_t>(value));
}

int SqlStatement::bind(int firstIndex, const std::vector<WriteColumn>& values) {
    int index = firstIndex;
    for (const WriteColumn& each : values)
        bind(index++, each.value);
    // For example, firstIndex 1 with three values binds 1 to 3 and returns 4, the slot for a
    // following key.
    return index;
}

void SqlStatement::run() {
    while (m_statement.executeStep()) {
    }
}

bool SqlStatement::next() {
    return m_statement.executeStep();
}

int SqlStatement::columnIndex(const char* name) const {
    return m_statement.getColumnIndex(name);
}

QString SqlStatement::text(int column) const {
    const SQLite::Column value = m_statement.getColumn(column);
    const char* utf8 = value.getText();
    return QString::fromUtf8(utf8, value.getBytes());
}

std::optional<QString> SqlStatement::optionalText(int column) const {
    if (m_statement.isColumnNull(column))
        return std::nullopt;
    return text(column);
}

qint64 SqlStatement::integer(int column) const {
    return m_statement.getColumn(column).getInt64();
}

std::optional<qint64> SqlStatement::optionalInteger(int column) const {
    if (m_statement.isColumnNull(column))
        return std::nullopt;
    return integer(column);
}

} // namespace zorvek
