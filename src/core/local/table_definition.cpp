/*
 * Turns a TableDefinition into schema SQL: the full CREATE TABLE, one ALTER TABLE for a named
 * column, and the comma-joined primary key list.
 */
#include "core/local/table_definition.h"

#include <stdexcept>

namespace zorvek {

const ColumnDefinition& TableDefinition::column(std::string_view columnName) const {
    for (const ColumnDefinition& candidate : columns) {
        if (candidate.name == columnName)
            return candidate;
    }
    throw std::out_of_range("Table " + std::string(name) + " has no column " +
                            std::string(columnName));
}

std::string TableDefinition::createSql() const {
    std::string sql = "CREATE TABLE IF NOT EXISTS ";
    sql.append(name).append(" (");
    for (const ColumnDefinition& each : columns)
        sql.append(each.definitionSql()).append(", ");
    // Each column ends in ", " and the PRIMARY KEY clause follows, so no trailing comma is left.
    // For upload_records the text ends "PRIMARY KEY (file_path, tab_id))".
    sql.append("PRIMARY KEY (").append(primaryKeyList()).append("))");
    return sql;
}

std::string TableDefinition::addColumnSql(std::string_view columnName) const {
    std::string sql = "ALTER TABLE ";
    sql.append(name).append(" ADD COLUMN ").append(column(columnName).definitionSql());
    return sql;
}

std::string TableDefinition::primaryKeyList() const {
    std::string list;
    for (std::string_view key : primaryKey) {
        if (!list.empty())
            list.append(", ");
        list.append(key);
    }
    return list;
}

} // namespace zorvek
