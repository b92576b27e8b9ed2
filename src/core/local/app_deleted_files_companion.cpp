/*
 * Builds the write record for a deletion marker and lists its present columns: filePath and tabId
 * in table order, then the rowid when present.
 */
#include "core/local/app_deleted_files_companion.h"

#include "core/local/store_tables.h"

namespace zorvek {

AppDeletedFilesCompanion AppDeletedFilesCompanion::insert(QString filePath, QString tabId) {
    // Both fields are present and the rowid is absent, so presentColumns gives two columns.
    return {.filePath = std::move(filePath), .tabId = std::move(tabId)};
}
std::vector<WriteColumn> AppDeletedFilesCompanion::presentColumns() const {
    const TableDefinition& table = StoreTables::appDeletedFiles;
    std::vector<WriteColumn> columns;
    columns.reserve(table.columns.size() + 1);
    appendIfPresent(columns, table.columns[0], filePath);
    appendIfPresent(columns, table.columns[1], tabId);
    appendIfPresent(columns, StoreTables::rowId, rowId);
    return columns;
}

} // namespace zorvek
