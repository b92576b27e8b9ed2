/*
 * Carries out the photo writes that span upload_records, album_upload_records, app_deleted_files
 * and tabs. Each method builds and checks its rows on the caller's side and moves them into a job.
 * The job runs every statement inside one SqlConnection::transaction, so an exception leaves the
 * tables as they were. addPhotos and ensureAlbumRecords read album statuses within that same
 * transaction, so the map matches what was just stored.
 */
#include "core/local/tab_photo_dao.h"

#include "core/local/app_database.h"
#include "core/local/app_deleted_files_companion.h"
#include "core/local/integrity_check.h"
#include "core/local/sql_connection.h"
#include "core/local/store_tables.h"

namespace zorvek {

namespace {

// The table name is joined into the SQL text, so each table gets its own cached statement. Callers
// pass only fixed table names.
void deleteWhereTab(SqlConnection& connection, const std::string& table, const QString& tabId) {
    SqlStatement statement = connection.prepare("DELETE FROM " + table + " WHERE tab_id = ?");
    statement.bind(1, tabId);
    statement.run();
}

} // namespace

Task<QHash<QString, QString>> TabPhotoDao::addPhotos(QString tabId,
                                                     std::vector<UploadRecordsCompanion> records,
                                                     std::optional<QString> eventTarget) {
    // Returns an empty map without queuing a job.
    if (records.empty())
        co_return {};
    std::vector<std::vector<WriteColumn>> rows;
    std::vector<std::vector<WriteColumn>> albumRows;
    QStringList paths;
    rows.reserve(records.size());
    paths.reserve(static_cast<qsizetype>(records.size()));
    // Every record is checked before anything is queued, so one rejected record fails the whole
    // call with no row written.
    for (const UploadRecordsCompanion& record : records) {
        rows.push_back(record.presentColumns());
        checkInsert(StoreTables::uploadRecords, rows.back());
        // paths keeps list order and pairs by position with albumRows. An absent file path becomes
        // empty text here.
        paths.append(record.filePath.value().value_or(QString()));
        if (eventTarget) {
            albumRows.push_back(
                AlbumUploadRecordsCompanion::insert(paths.back(), tabId, *eventTarget)
                    .presentColumns());
            checkInsert(StoreTables::albumUploadRecords, albumRows.back());
        }
    }
    // The companions are no longer needed once their columns have been copied into rows.
    records.clear();
    auto job = [rows = std::move(rows), albumRows = std::move(albumRows), paths = std::move(paths),
                tabId = std::move(tabId),
                eventTarget = std::move(eventTarget)](SqlConnection& connection) {
        QHash<QString, QString> statuses;
        connection.transaction([&] {
            for (const auto& row : rows)
                connection.insert(StoreTables::uploadRecords, row, InsertMode::upsert);
            // Returning leaves only the transaction body; the commit still runs and statuses stays
            // empty.
            if (!eventTarget)
                return;
            for (const auto& row : albumRows)
                connection.insert(StoreTables::albumUploadRecords, row, InsertMode::orIgnore);
            statuses.reserve(paths.size());
            for (const QString& path : paths) {
                // The SQL text is the same on every pass, so the cache compiles it once, and the
                // statement resets at the end of each pass. For example, 3 paths give one compile
                // and three lookups.
                SqlStatement status = connection.prepare(
                    "SELECT status FROM album_upload_records WHERE file_path = ? AND tab_id = ? "
                    "AND event_target = ?");
                status.bind(1, path);
                status.bind(2, tabId);
                status.bind(3, *eventTarget);
                // A path listed twice yields one map entry, and a path with no row is left out.
                if (status.next())
                    statuses.insert(path, status.text(0));
            }
        });
        return statuses;
    };
    co_return co_await m_database.execute(std::move(job));
}

Task<QHash<QString, QString>> TabPhotoDao::ensureAlbumRecords(QString tabId, QString eventTarget,
                                                              QStringList filePaths) {
    // There is no early return here: an empty list still runs the SELECT and returns every record
    // of the album.
    std::vector<std::vector<WriteColumn>> rows;
    rows.reserve(static_cast<std::size_t>(filePaths.size()));
    for (const QString& path : filePaths) {
        rows.push_back(
            AlbumUploadRecordsCompanion::insert(path, tabId, eventTarget).presentColumns());
        checkInsert(StoreTables::albumUploadRecords, rows.back());
    }
    filePaths.clear();
    auto job = [rows = std::move(rows), tabId = std::move(tabId),
                eventTarget = std::move(eventTarget)](SqlConnection& connection) {
        QHash<QString, QString> statuses;
        connection.transaction([&] {
            for (const auto& row : rows)
                connection.insert(StoreTables::albumUploadRecords, row, InsertMode::orIgnore);
            // Reads all of the tab's records in this album, including paths that were not passed
            // in this call.
            SqlStatement records = connection.prepare(
                "SELECT file_path, status FROM album_upload_records WHERE tab_id = ? AND "
                "event_target = ?");
            records.bind(1, tabId);
            records.bind(2, eventTarget);
            while (records.next())
                statuses.insert(records.text(0), records.text(1));
        });
        return statuses;
    };
    co_return co_await m_database.execute(std::move(job));
}

Task<void> TabPhotoDao::removePhoto(QString filePath, QString tabId) {
    // The marker is built and checked before queuing, so an invalid marker throws before the
    // upload record is touched.
    auto marker = AppDeletedFilesCompanion::insert(filePath, tabId).presentColumns();
    checkInsert(StoreTables::appDeletedFiles, marker);
    auto job = [filePath = std::move(filePath), tabId = std::move(tabId),
                marker = std::move(marker)](SqlConnection& connection) {
        connection.transaction([&] {
            SqlStatement statement =
                connection.prepare("DELETE FROM upload_records WHERE file_path = ? AND tab_id = ?");
            statement.bind(1, filePath);
            statement.bind(2, tabId);
            statement.run();
            // Upsert, so a marker that already exists is updated instead of failing the
            // transaction and undoing the delete.
            connection.insert(StoreTables::appDeletedFiles, marker, InsertMode::upsert);
        });
    };
    co_await m_database.execute(std::move(job));
}

Task<void> TabPhotoDao::forgetPhoto(QString filePath, QString tabId,
                                    std::optional<QString> eventTarget) {
    auto job = [filePath = std::move(filePath), tabId = std::move(tabId),
                eventTarget = std::move(eventTarget)](SqlConnection& connection) {
        connection.transaction([&] {
            SqlStatement record =
                connection.prepare("DELETE FROM upload_records WHERE file_path = ? AND tab_id = ?");
            record.bind(1, filePath);
            record.bind(2, tabId);
            record.run();
            // Without an album, the commit runs after the single delete.
            if (!eventTarget)
                return;
            SqlStatement albumRecord =
                connection.prepare("DELETE FROM album_upload_records WHERE "
                                   "file_path = ? AND tab_id = ? AND event_target = ?");
            albumRecord.bind(1, filePath);
            albumRecord.bind(2, tabId);
            albumRecord.bind(3, *eventTarget);
            albumRecord.run();
        });
    };
    co_await m_database.execute(std::move(job));
}

Task<QStringList> TabPhotoDao::deleteTabData(QString tabId, bool withTabRow) {
    auto job = [tabId = std::move(tabId), withTabRow](SqlConnection& connection) {
        QStringList paths;
        connection.transaction([&] {
            {
                SqlStatement rows =
                    connection.prepare("SELECT file_path FROM upload_records WHERE tab_id = ?");
                rows.bind(1, tabId);
                while (rows.next())
                    paths.append(rows.text(0));
            }
            // The paths were collected first. Album records and markers whose paths are absent
            // from upload_records are deleted without being returned.
            deleteWhereTab(connection, "upload_records", tabId);
            deleteWhereTab(connection, "album_upload_records", tabId);
            deleteWhereTab(connection, "app_deleted_files", tabId);
            if (withTabRow)
                deleteWhereTab(connection, "tabs", tabId);
        });
        return paths;
    };
    co_return co_await m_database.execute(std::move(job));
}

} // namespace zorvek
