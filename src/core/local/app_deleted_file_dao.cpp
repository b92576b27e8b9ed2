/*
 * Runs the statements on app_deleted_files as jobs on the database worker. It adds a marker by
 * upsert, reads a tab's marked paths into a set, and clears a tab's markers.
 */
#include "core/local/app_deleted_file_dao.h"

#include "core/local/app_database.h"
#include "core/local/app_deleted_files_companion.h"
#include "core/local/integrity_check.h"
#include "core/local/sql_connection.h"
#include "core/local/store_tables.h"

namespace zorvek {

Task<void> AppDeletedFileDao::addDeletedFile(QString filePath, QString tabId) {
    auto columns =
        AppDeletedFilesCompanion::insert(std::move(filePath), std::move(tabId)).presentColumns();
    // The columns are checked against the table before the job is queued.
    checkInsert(StoreTables::appDeletedFiles, columns);
    auto job = [columns = std::move(columns)](SqlConnection& connection) {
        connection.insert(StoreTables::appDeletedFiles, columns, InsertMode::upsert);
    };
    co_await m_database.execute(std::move(job));
}

Task<QSet<QString>> AppDeletedFileDao::getDeletedPaths(QString tabId) {
    auto job = [tabId = std::move(tabId)](SqlConnection& connection) {
        SqlStatement rows = connection.prepare("SELECT * FROM app_deleted_files WHERE tab_id = ?");
        rows.bind(1, tabId);
        const int filePath = rows.columnIndex("file_path");
        QSet<QString> paths;
        // The paths go into a set, so a path seen twice appears once; a tab with no markers gives
        // an empty set.
        while (rows.next())
            paths.insert(rows.text(filePath));
        return paths;
    };
    co_return co_await m_database.execute(std::move(job));
}

Task<void> AppDeletedFileDao::deleteByTab(QString tabId) {
    // Clears every marker of the tab in one statement.
    auto job = [tabId = std::move(tabId)](SqlConnection& connection) {
        SqlStatement statement =
            connection.prepare("DELETE FROM app_deleted_files WHERE tab_id = ?");
        statement.bind(1, tabId);
        statement.run();
    };
    co_await m_database.execute(std::move(job));
}

} // namespace zorvek
