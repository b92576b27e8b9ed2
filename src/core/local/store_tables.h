#pragma once

#include "core/local/table_definition.h"

namespace zorvek {

// The four tables of the workspace database at the current schema version. Creation, the upgrade
// steps, the integrity check and the write statements all read the columns from here.
struct StoreTables {
    static const TableDefinition tabs;
    static const TableDefinition uploadRecords;
    static const TableDefinition appDeletedFiles;
    static const TableDefinition albumUploadRecords;

    // The implicit rowid that every write record may carry.
    static const ColumnDefinition rowId;
};

} // namespace zorvek
