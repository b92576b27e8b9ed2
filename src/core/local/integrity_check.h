#pragma once

#include "core/local/table_definition.h"
#include "core/local/write_column.h"

#include <vector>

namespace zorvek {

// The check every write record passes before any SQL is sent: a present NULL in a NOT NULL
// column is refused, and an insert must carry every column it requires. Throws InvalidDataError
// naming all offending fields at once, so one look at the message shows every mistake.
void checkInsert(const TableDefinition& table, const std::vector<WriteColumn>& columns);
void checkUpdate(const TableDefinition& table, const std::vector<WriteColumn>& columns);

} // namespace zorvek
