#pragma once

#include "core/local/column_definition.h"

#include <span>
#include <string>
#include <string_view>

namespace zorvek {

// A table of the store: its columns in declaration order and the columns of its primary key.
struct TableDefinition {
    std::string_view name;
    std::span<const ColumnDefinition> columns;
    std::span<const std::string_view> primaryKey;

    // Throws std::out_of_range for a column the table does not have.
    const ColumnDefinition& column(std::string_view columnName) const;

    // "CREATE TABLE IF NOT EXISTS name (columns..., PRIMARY KEY (...))".
    std::string createSql() const;
    // "ALTER TABLE name ADD COLUMN definition" for one of the table's columns.
    std::string addColumnSql(std::string_view columnName) const;
    // "a, b" of the primary key, as ON CONFLICT (...) takes it.
    std::string primaryKeyList() const;
};

} // namespace zorvek
