/*
 * Runs each upload_records statement as a job on the AppDatabase. The caller's data is moved into
 * a lambda that receives a SqlConnection, and the coroutine awaits execute() for the result.
 * Writes first turn companions into present columns and pass them through checkInsert before any
 * job is built. Reads map rows to UploadRecord through readRecords.
 */
#include "core/local/upload_record_dao.h"

#include "core/local/app_database.h"
#include "core/local/integrity_check.h"
#include "core/local/sql_connection.h"
#include "core/local/store_tables.h"

namespace zorvek {

namespace {

// Column indexes are looked up once by name before stepping, so the mapping does not depend on the
// SELECT's column order. The three nullable columns are read as std::optional.
std::vector<UploadRecord> readRecords(SqlStatement& rows) {
    const int filePath = rows.columnIndex("file_path");
    const int tabId = rows.columnIndex("tab_id");
    const int fileName = rows.columnIndex("file_name");
    const int status = rows.columnIndex("status");
    const int detectedAt = rows.columnIndex("detected_at");
    const int uploadedAt = rows.columnIndex("uploaded_at");
    const int errorMessage = rows.columnIndex("error_message");
    std::vector<UploadRecord> records;
    while (rows.next()) {
        records.push_back({.filePath = rows.text(filePath),
                           .tabId = rows.text(tabId),
                           .fileName = rows.text(fileName),
                           .status = rows.text(status),
                           .detectedAt = rows.optionalInteger(detectedAt),
                           .uploadedAt = rows.optionalInteger(uploadedAt),
                           .errorMessage = rows.optionalText(errorMessage)});
    }
    return records;
}

} // namespace

Task<void> UploadRecordDao::upsertRecords(std::vector<UploadRecordsCompanion> records) {
    if (records.empty())
        co_return;
    std::vector<std::vector<WriteColumn>> rows;
    rows.reserve(records.size());
    for (const UploadRecordsCompanion& record : records) {
        rows.push_back(record.presentColumns());
        // Each row is checked on the caller's side, before the job is handed to the database.
        checkInsert(StoreTables::uploadRecords, rows.back());
    }
    // The companions are no longer needed once converted, so clearing them releases their memory
    // before the coroutine suspends.
    records.clear();
    // The rows are moved into the job, so the job owns its data rather than borrowing from this
    // coroutine frame.
    auto job = [rows = std::move(rows)](SqlConnection& connection) {
        connection.transaction([&] {
            for (const auto& row : rows)
                connection.insert(StoreTables::uploadRecords, row, InsertMode::upsert);
        });
    };
    co_await m_database.execute(std::move(job));
}

// Same path as upsertRecords for a single record, but without an explicit transaction around the
// insert.
Task<void> UploadRecordDao::upsertRecord(UploadRecordsCompanion record) {
    auto columns = record.presentColumns();
    checkInsert(StoreTables::uploadRecords, columns);
    auto job = [columns = std::move(columns)](SqlConnection& connection) {
        connection.insert(StoreTables::uploadRecords, columns, InsertMode::upsert);
    };
    co_await m_database.execute(std::move(job));
}

Task<std::vector<UploadRecord>> UploadRecordDao::getRecordsByTab(QString tabId) {
    auto job = [tabId = std::move(tabId)](SqlConnection& connection) {
        // SQLite orders NULL below every value, so with DESC the rows that lack detected_at come
        // last.
        SqlStatement rows = connection.prepare(
            "SELECT * FROM upload_records WHERE tab_id = ? ORDER BY detected_at DESC");
        rows.bind(1, tabId);
        return readRecords(rows);
    };
    co_return co_await m_database.execute(std::move(job));
}

// Removes every record of the tab. A tab with no records still runs the statement and changes
// nothing.
Task<void> UploadRecordDao::deleteRecordsByTab(QString tabId) {
    auto job = [tabId = std::move(tabId)](SqlConnection& connection) {
        SqlStatement statement = connection.prepare("DELETE FROM upload_records WHERE tab_id = ?");
        statement.bind(1, tabId);
        statement.run();
    };
    co_await m_database.execute(std::move(job));
}

// Both conditions must match, so the same file path recorded under another tab is kept.
Task<void> UploadRecordDao::deleteRecord(QString filePath, QString tabId) {
    auto job = [filePath = std::move(filePath),
                tabId = std::move(tabId)](SqlConnection& connection) {
        SqlStatement statement =
            connection.prepare("DELETE FROM upload_records WHERE file_path = ? AND tab_id = ?");
        statement.bind(1, filePath);
        statement.bind(2, tabId);
        statement.run();
    };
    co_await m_database.execute(std::move(job));
}

} // namespace zorvek
