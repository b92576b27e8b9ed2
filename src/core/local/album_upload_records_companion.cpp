/*
 * Builds write records for album_upload_records and turns them into the column list that an insert
 * takes. presentColumns pairs each field with table.columns by position, so the two orders must
 * agree; the rowid goes last.
 */
#include "core/local/album_upload_records_companion.h"

#include "core/local/record_status.h"
#include "core/local/store_tables.h"

namespace zorvek {

AlbumUploadRecordsCompanion AlbumUploadRecordsCompanion::insert(QString filePath, QString tabId,
                                                                QString eventTarget) {
    return {.filePath = std::move(filePath),
            .tabId = std::move(tabId),
            .eventTarget = std::move(eventTarget),
            .status = RecordStatus::pending};
}
std::vector<WriteColumn> AlbumUploadRecordsCompanion::presentColumns() const {
    const TableDefinition& table = StoreTables::albumUploadRecords;
    std::vector<WriteColumn> columns;
    // One slot per table column plus the rowid; a record from insert() fills four: filePath,
    // tabId, eventTarget and status.
    columns.reserve(table.columns.size() + 1);
    appendIfPresent(columns, table.columns[0], filePath);
    appendIfPresent(columns, table.columns[1], tabId);
    appendIfPresent(columns, table.columns[2], eventTarget);
    appendIfPresent(columns, table.columns[3], status);
    appendIfPresent(columns, table.columns[4], uploadedAt);
    appendIfPresent(columns, table.columns[5], errorMessage);
    appendIfPresent(columns, StoreTables::rowId, rowId);
    return columns;
}

} // namespace zorvek
