/*
 * Keeps the program's unfinished S3 multipart uploads, their acknowledged parts and the starts
 * still awaiting an upload id in SQLite, so a later run can resume or abort them. Each public
 * method builds a job lambda that owns its moved arguments, hands it to AppDatabase::execute and
 * awaits the result; the job receives the worker's SqlConnection. The reads share readUploads and
 * readStarts, which splice a WHERE clause into a fixed SELECT. Writes that touch more than one
 * table run in one transaction, so the affected rows change together.
 */
#include "core/local/multipart_upload_dao.h"

#include "core/local/app_database.h"
#include "core/local/multipart_upload_tables.h"
#include "core/local/sql_connection.h"

#include <optional>
#include <string>

namespace zorvek {

namespace {

// Reads the uploads that `whereSql` selects ("" for all), then their parts.
std::vector<MultipartUpload> readUploads(SqlConnection& connection, const std::string& whereSql,
                                         const std::optional<QString>& parameter) {
    // Upload rows are gathered inside the inner block, which ends the uploads statement before any
    // part query is prepared.
    std::vector<MultipartUpload> uploads;
    {
        // rowid breaks ties between uploads with the same started_at, so the order is stable.
        SqlStatement rows = connection.prepare("SELECT * FROM multipart_uploads " + whereSql +
                                               " ORDER BY started_at, rowid");
        // Only the tab filter has a placeholder; the filter for missing tabs binds nothing.
        if (parameter)
            rows.bind(1, *parameter);
        // Indices are looked up by name because the query is SELECT *, so the table's column order
        // does not matter here.
        const int uploadId = rows.columnIndex("upload_id");
        const int tabId = rows.columnIndex("tab_id");
        const int filePath = rows.columnIndex("file_path");
        const int objectKey = rows.columnIndex("object_key");
        const int sourceSize = rows.columnIndex("source_size");
        const int sourceModifiedAt = rows.columnIndex("source_modified_at");
        const int startedAt = rows.columnIndex("started_at");
        while (rows.next())
            uploads.push_back(MultipartUpload{.uploadId = rows.text(uploadId),
                                              .tabId = rows.text(tabId),
                                              .filePath = rows.text(filePath),
                                              .objectKey = rows.text(objectKey),
                                              .sourceSize = rows.integer(sourceSize),
                                              .sourceModifiedAt = rows.integer(sourceModifiedAt),
                                              .startedAt = rows.integer(startedAt)});
    }
    // One parts query per upload. The SQL text is the same each time, so prepare reuses the
    // connection's cached statement.
    for (MultipartUpload& upload : uploads) {
        SqlStatement parts = connection.prepare("SELECT part_number, etag FROM "
                                                "multipart_upload_parts WHERE upload_id = ? "
                                                "ORDER BY part_number");
        parts.bind(1, upload.uploadId);
        // Ordering by part_number fills parts in part order.
        while (parts.next())
            upload.parts.append(MultipartUploadPart{
                .partNumber = static_cast<int>(parts.integer(0)), .etag = parts.text(1)});
    }
    return uploads;
}

// Follows the same pattern as readUploads for the starts table, which has no parts.
std::vector<MultipartUploadStart> readStarts(SqlConnection& connection, const std::string& whereSql,
                                             const std::optional<QString>& parameter) {
    std::vector<MultipartUploadStart> starts;
    SqlStatement rows = connection.prepare("SELECT * FROM multipart_upload_starts " + whereSql +
                                           " ORDER BY started_at, rowid");
    if (parameter)
        rows.bind(1, *parameter);
    const int startId = rows.columnIndex("start_id");
    const int tabId = rows.columnIndex("tab_id");
    const int filePath = rows.columnIndex("file_path");
    const int objectKey = rows.columnIndex("object_key");
    const int startedAt = rows.columnIndex("started_at");
    while (rows.next())
        starts.push_back(MultipartUploadStart{.startId = rows.text(startId),
                                              .tabId = rows.text(tabId),
                                              .filePath = rows.text(filePath),
                                              .objectKey = rows.text(objectKey),
                                              .startedAt = rows.integer(startedAt)});
    return starts;
}

void deleteStartRow(SqlConnection& connection, const QString& startId) {
    SqlStatement statement =
        connection.prepare("DELETE FROM multipart_upload_starts WHERE start_id = ?");
    statement.bind(1, startId);
    statement.run();
}

void deleteParts(SqlConnection& connection, const QString& uploadId) {
    SqlStatement statement =
        connection.prepare("DELETE FROM multipart_upload_parts WHERE upload_id = ?");
    statement.bind(1, uploadId);
    statement.run();
}

} // namespace

// The lambda takes upload and startId by move, so it owns its data while it waits for the worker.
Task<void> MultipartUploadDao::addUpload(MultipartUpload upload, QString startId) {
    auto job = [upload = std::move(upload),
                startId = std::move(startId)](SqlConnection& connection) {
        // In one transaction the start row goes away exactly when the upload row is written, and
        // the old parts of a reused id go with it.
        connection.transaction([&] {
            // With an empty startId no start row is touched.
            if (!startId.isEmpty())
                deleteStartRow(connection, startId);
            // Parts live in their own table, so replacing the upload row alone would leave earlier
            // part rows under the same id.
            deleteParts(connection, upload.uploadId);
            SqlStatement statement = connection.prepare(
                "INSERT OR REPLACE INTO multipart_uploads (upload_id, tab_id, file_path, "
                "object_key, source_size, source_modified_at, started_at) VALUES (?, ?, ?, ?, ?, "
                "?, ?)");
            statement.bind(1, upload.uploadId);
            statement.bind(2, upload.tabId);
            statement.bind(3, upload.filePath);
            statement.bind(4, upload.objectKey);
            statement.bind(5, upload.sourceSize);
            statement.bind(6, upload.sourceModifiedAt);
            statement.bind(7, upload.startedAt);
            statement.run();
        });
    };
    co_await m_database.execute(std::move(job));
}

// INSERT OR REPLACE on the (upload_id, part_number) key: recording part 3 twice keeps only the
// later ETag. The upload itself is not looked up first.
Task<void> MultipartUploadDao::addPart(QString uploadId, int partNumber, QString etag) {
    auto job = [uploadId = std::move(uploadId), partNumber,
                etag = std::move(etag)](SqlConnection& connection) {
        SqlStatement statement =
            connection.prepare("INSERT OR REPLACE INTO multipart_upload_parts (upload_id, "
                               "part_number, etag) VALUES (?, ?, ?)");
        statement.bind(1, uploadId);
        // The part number is widened to qint64 for binding.
        statement.bind(2, static_cast<qint64>(partNumber));
        statement.bind(3, etag);
        statement.run();
    };
    co_await m_database.execute(std::move(job));
}

// The WHERE tab_id = ? filter matches the multipart_uploads_by_tab index.
Task<std::vector<MultipartUpload>> MultipartUploadDao::getUploadsByTab(QString tabId) {
    auto job = [tabId = std::move(tabId)](SqlConnection& connection) {
        return readUploads(connection, "WHERE tab_id = ?", tabId);
    };
    co_return co_await m_database.execute(std::move(job));
}

// Uploads whose tab_id is absent from tabs are found with a subquery.
Task<std::vector<MultipartUpload>> MultipartUploadDao::getUploadsWithoutTab() {
    auto job = [](SqlConnection& connection) {
        return readUploads(connection, "WHERE tab_id NOT IN (SELECT tab_id FROM tabs)",
                           std::nullopt);
    };
    co_return co_await m_database.execute(std::move(job));
}

// The parts go first, then the upload row, in one transaction. An id with no rows deletes nothing
// and does not fail.
Task<void> MultipartUploadDao::deleteUpload(QString uploadId) {
    auto job = [uploadId = std::move(uploadId)](SqlConnection& connection) {
        connection.transaction([&] {
            deleteParts(connection, uploadId);
            SqlStatement statement =
                connection.prepare("DELETE FROM multipart_uploads WHERE upload_id = ?");
            statement.bind(1, uploadId);
            statement.run();
        });
    };
    co_await m_database.execute(std::move(job));
}

// Only the ids are read: no parts, no ordering.
Task<QSet<QString>> MultipartUploadDao::getUploadIds() {
    auto job = [](SqlConnection& connection) {
        QSet<QString> ids;
        SqlStatement rows = connection.prepare("SELECT upload_id FROM multipart_uploads");
        while (rows.next())
            ids.insert(rows.text(0));
        return ids;
    };
    co_return co_await m_database.execute(std::move(job));
}

// INSERT OR REPLACE keyed on start_id: a repeated startId overwrites the earlier row.
Task<void> MultipartUploadDao::addStart(MultipartUploadStart start) {
    auto job = [start = std::move(start)](SqlConnection& connection) {
        SqlStatement statement = connection.prepare(
            "INSERT OR REPLACE INTO multipart_upload_starts (start_id, tab_id, file_path, "
            "object_key, started_at) VALUES (?, ?, ?, ?, ?)");
        statement.bind(1, start.startId);
        statement.bind(2, start.tabId);
        statement.bind(3, start.filePath);
        statement.bind(4, start.objectKey);
        statement.bind(5, start.startedAt);
        statement.run();
    };
    co_await m_database.execute(std::move(job));
}

Task<std::vector<MultipartUploadStart>> MultipartUploadDao::getStartsByTab(QString tabId) {
    auto job = [tabId = std::move(tabId)](SqlConnection& connection) {
        return readStarts(connection, "WHERE tab_id = ?", tabId);
    };
    co_return co_await m_database.execute(std::move(job));
}

// Same as getUploadsWithoutTab, for the starts table.
Task<std::vector<MultipartUploadStart>> MultipartUploadDao::getStartsWithoutTab() {
    auto job = [](SqlConnection& connection) {
        return readStarts(connection, "WHERE tab_id NOT IN (SELECT tab_id FROM tabs)",
                          std::nullopt);
    };
    co_return co_await m_database.execute(std::move(job));
}

// A single statement, so no transaction is opened; an unknown id deletes nothing.
Task<void> MultipartUploadDao::deleteStart(QString startId) {
    auto job = [startId = std::move(startId)](SqlConnection& connection) {
        deleteStartRow(connection, startId);
    };
    co_await m_database.execute(std::move(job));
}

} // namespace zorvek
