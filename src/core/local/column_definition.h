#pragma once

#include <string>
#include <string_view>

namespace zorvek {

// One column of a table as the schema declares it. `field` is the name of the matching field in
// the row and write records, which error messages use.
struct ColumnDefinition {
    std::string_view name;
    std::string_view sqlType;
    bool notNull = false;
    // SQL text of the DEFAULT clause; empty when the column has none.
    std::string_view defaultValue;
    std::string_view field;

    // An insert must supply the column: NOT NULL and nothing for SQLite to fill in.
    constexpr bool requiredAtInsert() const { return notNull && defaultValue.empty(); }

    // The column's definition as CREATE TABLE and ALTER TABLE ADD COLUMN take it.
    std::string definitionSql() const;
};

} // namespace zorvek
