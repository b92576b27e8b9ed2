/*
 * Declares the column lists and primary keys of the four store tables as constexpr arrays. Each
 * pair is wrapped into a StoreTables definition that holds spans into these arrays. rowId stands
 * apart from every list.
 */
#include "core/local/store_tables.h"

#include <array>

namespace zorvek {

namespace {

using namespace std::string_view_literals;

// Array order is the order in which createSql writes the columns. Readers look columns up by name,
// so a table grown by ALTER TABLE may store them in another order. The last entry of each column
// matches the camel-case field of Tab.
constexpr std::array tabsColumns{
    ColumnDefinition{"tab_id", "TEXT", true, "", "tabId"},
    ColumnDefinition{"account_id", "TEXT", true, "", "accountId"},
    ColumnDefinition{"event_target", "TEXT", false, "", "eventTarget"},
    ColumnDefinition{"watched_folder", "TEXT", false, "", "watchedFolder"},
    ColumnDefinition{"album_name", "TEXT", false, "", "albumName"},
    ColumnDefinition{"section_name", "TEXT", false, "", "sectionName"},
    ColumnDefinition{"section_id", "TEXT", false, "", "sectionId"},
    ColumnDefinition{"created_at", "INTEGER", true, "", "createdAt"},
    ColumnDefinition{"view_mode", "TEXT", true, "'list'", "viewMode"},
};
constexpr std::array tabsKey{"tab_id"sv};

constexpr std::array uploadRecordsColumns{
    ColumnDefinition{"file_path", "TEXT", true, "", "filePath"},
    ColumnDefinition{"tab_id", "TEXT", true, "", "tabId"},
    ColumnDefinition{"file_name", "TEXT", true, "", "fileName"},
    ColumnDefinition{"status", "TEXT", true, "", "status"},
    ColumnDefinition{"detected_at", "INTEGER", false, "", "detectedAt"},
    ColumnDefinition{"uploaded_at", "INTEGER", false, "", "uploadedAt"},
    ColumnDefinition{"error_message", "TEXT", false, "", "errorMessage"},
};
// The key is path and tab together, so one file may hold a record in several tabs. This list is
// also the conflict target of an upsert.
constexpr std::array uploadRecordsKey{"file_path"sv, "tab_id"sv};

constexpr std::array appDeletedFilesColumns{
    ColumnDefinition{"file_path", "TEXT", true, "", "filePath"},
    ColumnDefinition{"tab_id", "TEXT", true, "", "tabId"},
};
constexpr std::array appDeletedFilesKey{"file_path"sv, "tab_id"sv};

constexpr std::array albumUploadRecordsColumns{
    ColumnDefinition{"file_path", "TEXT", true, "", "filePath"},
    ColumnDefinition{"tab_id", "TEXT", true, "", "tabId"},
    ColumnDefinition{"event_target", "TEXT", true, "", "eventTarget"},
    ColumnDefinition{"status", "TEXT", true, "", "status"},
    ColumnDefinition{"uploaded_at", "INTEGER", false, "", "uploadedAt"},
    ColumnDefinition{"error_message", "TEXT", false, "", "errorMessage"},
};
// Because event_target is in the key, a photo holds one record per album of a tab, and INSERT OR
// IGNORE relies on that.
constexpr std::array albumUploadRecordsKey{"file_path"sv, "tab_id"sv, "event_target"sv};

} // namespace

const TableDefinition StoreTables::tabs{"tabs", tabsColumns, tabsKey};
const TableDefinition StoreTables::uploadRecords{"upload_records", uploadRecordsColumns,
                                                 uploadRecordsKey};
const TableDefinition StoreTables::appDeletedFiles{"app_deleted_files", appDeletedFilesColumns,
                                                   appDeletedFilesKey};
const TableDefinition StoreTables::albumUploadRecords{
    "album_upload_records", albumUploadRecordsColumns, albumUploadRecordsKey};
// It belongs to no column list, so createSql never emits it and addColumnSql would reject it.
const ColumnDefinition StoreTables::rowId{"rowid", "INTEGER", false, "", "rowid"};

} // namespace zorvek
