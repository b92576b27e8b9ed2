#pragma once

#include "core/local/column_definition.h"
#include "core/local/column_value.h"
#include "core/local/sql_value.h"

#include <vector>

namespace zorvek {

// A column that a write record carries (is present), with the value to write; NULL included.
struct WriteColumn {
    const ColumnDefinition* column = nullptr;
    SqlValue value;
};

template <typename T>
void appendIfPresent(std::vector<WriteColumn>& columns, const ColumnDefinition& column,
                     const ColumnValue<T>& value) {
    if (auto sql = value.toSql())
        columns.push_back({&column, std::move(*sql)});
}

} // namespace zorvek
