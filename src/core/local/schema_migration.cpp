/*
 * Brings a workspace file's tables to schema version 5 using SQLite's user_version. Version 0
 * means every table is created, 1 to 4 run each later upgrade step in turn, and higher versions
 * are only renumbered. Creation and upgrades run in the same transaction as the version write.
 */
#include "core/local/schema_migration.h"

#include "core/local/database_error.h"
#include "core/local/sql_connection.h"
#include "core/local/store_tables.h"
#include "core/logging/log.h"

#include <string>

namespace zorvek {

namespace {

// A function-local static, so the logger is built on first use.
const Log& storeLog() {
    static const Log log(u"AppDatabase");
    return log;
}

// Creation writes the current table definitions, so a new file needs none of the upgrade steps.
void create(SQLite::Database& database) {
    database.exec(StoreTables::tabs.createSql());
    database.exec(StoreTables::uploadRecords.createSql());
    database.exec(StoreTables::appDeletedFiles.createSql());
    database.exec(StoreTables::albumUploadRecords.createSql());
}

void upgrade(SQLite::Database& database, int from) {
    // The steps are cumulative, not else-if: from version 2, the steps for 3, 4 and 5 all run,
    // creating the deleted-files and album upload record tables and adding view_mode.
    if (from < 2) {
        database.exec(StoreTables::tabs.addColumnSql("album_name"));
        database.exec(StoreTables::tabs.addColumnSql("section_name"));
        database.exec(StoreTables::tabs.addColumnSql("section_id"));
        database.exec(StoreTables::uploadRecords.addColumnSql("detected_at"));
    }
    if (from < 3)
        database.exec(StoreTables::appDeletedFiles.createSql());
    if (from < 4)
        database.exec(StoreTables::albumUploadRecords.createSql());
    if (from < 5)
        database.exec(StoreTables::tabs.addColumnSql("view_mode"));
}

} // namespace

int SchemaMigration::run(SqlConnection& connection) {
    const int found = connection.userVersion();
    if (found == currentVersion)
        return found;
    // This returns before the transaction: the version is rewritten on its own and none of the
    // file's tables change.
    if (found > currentVersion) {
        // Its tables are taken as they are; the number is brought back to the one this program
        // writes, so every later open sees a file of its own version.
        storeLog().warning(QStringLiteral("The workspace database has schema version %1, higher "
                                          "than this program's %2; it is set to %2 with no "
                                          "upgrade step")
                               .arg(found)
                               .arg(currentVersion));
        connection.setUserVersion(currentVersion);
        return found;
    }
    // Negative values fit no step and are refused rather than renumbered.
    if (found < 0) {
        throw DatabaseError("The workspace database has the unknown schema version " +
                            std::to_string(found));
    }
    // The version is set after the steps and inside the same transaction, so it moves only if
    // every step succeeded.
    connection.transaction([&] {
        if (found == 0)
            create(connection.database());
        else
            upgrade(connection.database(), found);
        connection.setUserVersion(currentVersion);
    });
    // A new file (found is 0) is created without a log line; only upgrades are logged.
    if (found > 0) {
        storeLog().info(QStringLiteral("Upgraded the workspace database from version %1 to %2")
                            .arg(found)
                            .arg(currentVersion));
    }
    // Returns the version that was found, not the new one, so 0 marks a file created just now.
    return found;
}

} // namespace zorvek
