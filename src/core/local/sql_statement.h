#pragma once

#include "core/local/sql_value.h"
#include "core/local/write_column.h"

#include <QString>
#include <QtGlobal>

#include <SQLiteCpp/Statement.h>

#include <optional>
#include <vector>

namespace zorvek {

// One use of a prepared statement of SqlConnection's cache: bind, step, read the row. The
// statement is reset when the use ends, also when an exception leaves early, so a half-read
// SELECT never keeps the database locked and the next use starts clean. Worker thread only.
class SqlStatement {
public:
    explicit SqlStatement(SQLite::Statement& statement) noexcept
        : m_statement(statement) {}
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    // Parameters are numbered from 1, in the order of the "?" in the SQL text.
    void bind(int index, const SqlValue& value);
    void bind(int index, const QString& text);
    void bind(int index, qint64 value);
    // Binds `values` to the parameters from `firstIndex` on; returns the index after the last.
    int bind(int firstIndex, const std::vector<WriteColumn>& values);

    // Runs a statement that returns no rows.
    void run();
    // Steps to the next row; false when there is none.
    bool next();

    // Column reads of the current row. The index comes from columnIndex(), looked up once per
    // query so that a table whose columns were added by an upgrade (in another order) reads right.
    int columnIndex(const char* name) const;
    QString text(int column) const;
    std::optional<QString> optionalText(int column) const;
    qint64 integer(int column) const;
    std::optional<qint64> optionalInteger(int column) const;

private:
    SQLite::Statement& m_statement;
};

} // namespace zorvek
