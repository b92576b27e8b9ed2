#pragma once

#include "core/local/table_definition.h"

namespace SQLite {
class Database;
}

namespace zorvek {

// The tables of the multipart uploads in flight, and of the starts whose upload id is not known
// yet. They stand outside the numbered schema: every open creates them when missing, the schema
// version stays where it is, and a build that does not know them leaves them alone.
struct MultipartUploadTables {
    static const TableDefinition uploads;
    static const TableDefinition parts;
    static const TableDefinition starts;

    static void createIfMissing(SQLite::Database& database);
};

} // namespace zorvek
