/*
 * Defines the column lists and primary keys of the three multipart upload tables. createIfMissing
 * creates the tables, plus an index on tab_id for uploads, whenever DatabaseSession opens a file.
 */
#include "core/local/multipart_upload_tables.h"

#include <SQLiteCpp/Database.h>

#include <array>

namespace zorvek {

namespace {

using namespace std::string_view_literals;

// The last value of each column is its record name, such as uploadId next to the SQL name
// upload_id. The integrity check reports fields by that name.
constexpr std::array uploadsColumns{
    ColumnDefinition{"upload_id", "TEXT", true, "", "uploadId"},
    ColumnDefinition{"tab_id", "TEXT", true, "", "tabId"},
    ColumnDefinition{"file_path", "TEXT", true, "", "filePath"},
    ColumnDefinition{"object_key", "TEXT", true, "", "objectKey"},
    ColumnDefinition{"source_size", "INTEGER", true, "", "sourceSize"},
    ColumnDefinition{"source_modified_at", "INTEGER", true, "", "sourceModifiedAt"},
    ColumnDefinition{"started_at", "INTEGER", true, "", "startedAt"},
};
// upload_id alone is the key, which the DAO's INSERT OR REPLACE uses to replace a re-recorded
// upload.
constexpr std::array uploadsKey{"upload_id"sv};

constexpr std::array partsColumns{
    ColumnDefinition{"upload_id", "TEXT", true, "", "uploadId"},
    ColumnDefinition{"part_number", "INTEGER", true, "", "partNumber"},
    ColumnDefinition{"etag", "TEXT", true, "", "etag"},
};
// Composite key: one row per part number of an upload, so a part sent again replaces its ETag.
constexpr std::array partsKey{"upload_id"sv, "part_number"sv};

constexpr std::array startsColumns{
    ColumnDefinition{"start_id", "TEXT", true, "", "startId"},
    ColumnDefinition{"tab_id", "TEXT", true, "", "tabId"},
    ColumnDefinition{"file_path", "TEXT", true, "", "filePath"},
    ColumnDefinition{"object_key", "TEXT", true, "", "objectKey"},
    ColumnDefinition{"started_at", "INTEGER", true, "", "startedAt"},
};
// start_id, made by the program, is the only key of the starts.
constexpr std::array startsKey{"start_id"sv};

} // namespace

const TableDefinition MultipartUploadTables::uploads{"multipart_uploads", uploadsColumns,
                                                     uploadsKey};
const TableDefinition MultipartUploadTables::parts{"multipart_upload_parts", partsColumns,
                                                   partsKey};
const TableDefinition MultipartUploadTables::starts{"multipart_upload_starts", startsColumns,
                                                    startsKey};

// Runs after SchemaMigration and outside its transaction, so these tables never affect the user
// version.
void MultipartUploadTables::createIfMissing(SQLite::Database& database) {
    database.exec(uploads.createSql());
    database.exec(parts.createSql());
    database.exec(starts.createSql());
    // Only multipart_uploads gets an index; the parts are looked up by upload_id and the starts
    // have none.
    database.exec("CREATE INDEX IF NOT EXISTS multipart_uploads_by_tab ON multipart_uploads "
                  "(tab_id)");
}

} // namespace zorvek
