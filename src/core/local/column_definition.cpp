/*
 * Writes a column's SQL definition: name and type, then NOT NULL and DEFAULT when set, for example
 * "status TEXT NOT NULL".
 */
#include "core/local/column_definition.h"

namespace zorvek {

std::string ColumnDefinition::definitionSql() const {
    std::string sql;
    sql.append(name).append(" ").append(sqlType);
    if (notNull)
        sql.append(" NOT NULL");
    if (!defaultValue.empty())
        sql.append(" DEFAULT ").append(defaultValue);
    return sql;
}

} // namespace zorvek
