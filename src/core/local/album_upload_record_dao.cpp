/*
 * Runs each statement on album_upload_records as a job given to AppDatabase::execute, which runs
 * it on the database worker. Each coroutine first turns its arguments into owned strings or column
 * lists that the job captures, because the job runs later on another thread. readRecords turns a
 * result set into records for the read. The other operations create pending rows, write outcomes,
 * or delete rows by tab or by single key.
 */
#include "core/local/album_upload_record_dao.h"

#include "core/local/app_database.h"
#include "core/local/integrity_check.h"
#include "core/local/sql_connection.h"
#include "core/local/store_tables.h"

namespace zorvek {

namespace {

// The queries use SELECT *, so column positions are looked up by name, once, before the loop.
std::vector<AlbumUploadRecord> readRecords(SqlStatement& rows) {
    const int filePath = rows.columnIndex("file_path");
    const int tabId = rows.columnIndex("tab_id");
    const int eventTarget = rows.columnIndex("event_target");
    const int status = rows.columnIndex("status");
    const int uploadedAt = rows.columnIndex("uploaded_at");
    const int errorMessage = rows.columnIndex("error_message");
    std::vector<AlbumUploadRecord> records;
    // uploaded_at and error_message may hold NULL, so they are read as optionals; an empty result
    // gives an empty vector.
    while (rows.next()) {
        records.push_back({.filePath = rows.text(filePath),
                           .tabId = rows.text(tabId),
                           .eventTarget = rows.text(eventTarget),
                           .status = rows.text(status),
                           .uploadedAt = rows.optionalInteger(uploadedAt),
                           .errorMessage = rows.optionalText(errorMessage)});
    }
    return records;
}

} // namespace

Task<std::vector<AlbumUploadRecord>>
AlbumUploadRecordDao::getRecordsByTabAndEvent(QString tabId, QString eventTarget) {
    // The strings are moved into the job because it runs on the database worker after this
    // coroutine has suspended, so it must own them.
    auto job = [tabId = std::move(tabId),
                eventTarget = std::move(eventTarget)](SqlConnection& connection) {
        SqlStatement rows = connection.prepare(
            "SELECT * FROM album_upload_records WHERE tab_id = ? AND event_target = ?");
        rows.bind(1, tabId);
        rows.bind(2, eventTarget);
        return readRecords(rows);
    };
    co_return co_await m_database.execute(std::move(job));
}

Task<void> AlbumUploadRecordDao::ensurePending(Key key) {
    // The views in `key` become owned strings here, before the first wait, so nothing after it
    // reads the caller's storage.
    QString filePath = key.filePath.toString();
    QString tabId = key.tabId.toString();
    QString eventTarget = key.eventTarget.toString();
    auto columns =
        AlbumUploadRecordsCompanion::insert(filePath, tabId, eventTarget).presentColumns();
    checkInsert(StoreTables::albumUploadRecords, columns);
    // The select and the insert run back to back in one job: no other statement of this
    // connection comes between them.
    auto job = [filePath = std::move(filePath), tabId = std::move(tabId),
                eventTarget = std::move(eventTarget),
                columns = std::move(columns)](SqlConnection& connection) {
        {
            // The braces end `existing` before the insert runs, so the select statement is
            // released first.
            SqlStatement existing = connection.prepare(
                "SELECT * FROM album_upload_records WHERE file_path = ? AND tab_id = ? AND "
                "event_target = ?");
            existing.bind(1, filePath);
            existing.bind(2, tabId);
            existing.bind(3, eventTarget);
            // Any matching row, whatever its status, counts as present and skips the insert; a
            // "failed" row stays failed.
            if (existing.next())
                return;
        }
        connection.insert(StoreTables::albumUploadRecords, columns, InsertMode::plain);
    };
    co_await m_database.execute(std::move(job));
}

Task<void>
AlbumUploadRecordDao::ensurePendingBatch(std::vector<AlbumUploadRecordsCompanion> records) {
    if (records.empty())
        co_return;
    std::vector<std::vector<WriteColumn>> rows;
    rows.reserve(records.size());
    for (const AlbumUploadRecordsCompanion& record : records) {
        rows.push_back(record.presentColumns());
        checkInsert(StoreTables::albumUploadRecords, rows.back());
    }
    // The companions are not read once their columns are taken; clearing them releases their
    // strings while the job waits on the worker.
    records.clear();
    auto job = [rows = std::move(rows)](SqlConnection& connection) {
        // All inserts share one transaction; with OR IGNORE, a row that breaks a uniqueness
        // constraint is skipped instead of failing the rest.
        connection.transaction([&] {
            for (const auto& row : rows)
                connection.insert(StoreTables::albumUploadRecords, row, InsertMode::orIgnore);
        });
    };
    co_await m_database.execute(std::move(job));
}

// Builds the six bound values on the calling side, then runs one UPDATE; when no row matches the
// three keys, it changes nothing.
Task<void> AlbumUploadRecordDao::updateStatus(StatusUpdate update) {
    // In the order of the statement's parameters.
    std::vector<SqlValue> values{update.status.toString(),
                                 update.uploadedAt ? SqlValue(*update.uploadedAt) : SqlValue(),
                                 update.errorMessage ? SqlValue(update.errorMessage->toString())
                                                     : SqlValue(),
                                 update.filePath.toString(),
                                 update.tabId.toString(),
                                 update.eventTarget.toString()};
    auto job = [values = std::move(values)](SqlConnection& connection) {
        SqlStatement statement = connection.prepare(
            "UPDATE album_upload_records SET status = ?, uploaded_at = ?, error_message = ? WHERE "
            "file_path = ? AND tab_id = ? AND event_target = ?");
        // SQLite parameters count from 1, so values[i] binds to parameter i + 1: values[0], the
        // status, to the first ?, and values[5], the event target, to the last.
        for (std::size_t i = 0; i < values.size(); ++i)
            statement.bind(static_cast<int>(i + 1), values[i]);
        statement.run();
    };
    co_await m_database.execute(std::move(job));
}

Task<void> AlbumUploadRecordDao::recordStatus(StatusUpdate update) {
    // Every column but the rowid is present, and a missing uploadedAt or errorMessage becomes
    // NULL, so the write carries all six; a success with no error message writes NULL into
    // error_message.
    AlbumUploadRecordsCompanion row{
        .filePath = update.filePath.toString(),
        .tabId = update.tabId.toString(),
        .eventTarget = update.eventTarget.toString(),
        .status = update.status.toString(),
        .uploadedAt = update.uploadedAt ? ColumnValue<qint64>(*update.uploadedAt)
                                        : ColumnValue<qint64>::null(),
        .errorMessage = update.errorMessage ? ColumnValue<QString>(update.errorMessage->toString())
                                            : ColumnValue<QString>::null()};
    auto columns = row.presentColumns();
    checkInsert(StoreTables::albumUploadRecords, columns);
    auto job = [columns = std::move(columns)](SqlConnection& connection) {
        connection.insert(StoreTables::albumUploadRecords, columns, InsertMode::upsert);
    };
    co_await m_database.execute(std::move(job));
}

Task<void> AlbumUploadRecordDao::deleteRecordsByTab(QString tabId) {
    // Removes the tab's rows for every photo and every album in one statement.
    auto job = [tabId = std::move(tabId)](SqlConnection& connection) {
        SqlStatement statement =
            connection.prepare("DELETE FROM album_upload_records WHERE tab_id = ?");
        statement.bind(1, tabId);
        statement.run();
    };
    co_await m_database.execute(std::move(job));
}

Task<void> AlbumUploadRecordDao::deleteRecord(QString filePath, QString tabId,
                                              QString eventTarget) {
    auto job = [filePath = std::move(filePath), tabId = std::move(tabId),
                eventTarget = std::move(eventTarget)](SqlConnection& connection) {
        // Only rows that match all three values are deleted; a key with no row changes nothing.
        SqlStatement statement =
            connection.prepare("DELETE FROM album_upload_records WHERE "
                               "file_path = ? AND tab_id = ? AND event_target = ?");
        statement.bind(1, filePath);
        statement.bind(2, tabId);
        statement.bind(3, eventTarget);
        statement.run();
    };
    co_await m_database.execute(std::move(job));
}

} // namespace zorvek
