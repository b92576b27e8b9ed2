/*
 * Turns an UploadRecordsCompanion into the columns its write carries.
 */
#include "core/local/upload_records_companion.h"

#include "core/local/store_tables.h"

namespace zorvek {

// Fields match table.columns by index 0 to 6, so this order must follow the upload_records
// definition. The rowid goes last under StoreTables::rowId, and absent fields add nothing.
std::vector<WriteColumn> UploadRecordsCompanion::presentColumns() const {
    const TableDefinition& table = StoreTables::uploadRecords;
    std::vector<WriteColumn> columns;
    columns.reserve(table.columns.size() + 1);
    appendIfPresent(columns, table.columns[0], filePath);
    appendIfPresent(columns, table.columns[1], tabId);
    appendIfPresent(columns, table.columns[2], fileName);
    appendIfPresent(columns, table.columns[3], status);
    appendIfPresent(columns, table.columns[4], detectedAt);
    appendIfPresent(columns, table.columns[5], uploadedAt);
    appendIfPresent(columns, table.columns[6], errorMessage);
    appendIfPresent(columns, StoreTables::rowId, rowId);
    return columns;
}

} // namespace zorvek
