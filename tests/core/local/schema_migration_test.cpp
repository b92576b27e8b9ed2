#include "core/local/album_upload_record_dao.h"
#include "core/local/app_deleted_file_dao.h"
#include "core/local/database_error.h"
#include "core/local/tab_dao.h"
#include "core/local/upload_record_dao.h"
#include "store_fixture.h"

#include <sqlite3.h>

namespace zorvek::test {
namespace {

struct ColumnInfo {
    std::string name;
    std::string type;
    bool notNull;
    std::optional<std::string> defaultValue;
    int primaryKeyPosition;

    bool operator==(const ColumnInfo&) const = default;
};

// gtest calls PrintTo to show a ColumnInfo in a failure message, for example "view_mode TEXT NOT
// NULL DEFAULT 'list' pk0".
void PrintTo(const ColumnInfo& c, std::ostream* os) {
    *os << c.name << " " << c.type << (c.notNull ? " NOT NULL" : "")
        << (c.defaultValue ? " DEFAULT " + *c.defaultValue : "") << " pk" << c.primaryKeyPosition;
}

class SchemaTest : public StoreTest {
protected:
    std::vector<ColumnInfo> tableInfo(const std::string& table) const {
        SQLite::Database database = raw();
        SQLite::Statement info(database, "SELECT name, type, \"notnull\", dflt_value, pk FROM "
                                         "pragma_table_info(?) ORDER BY cid");
        info.bind(1, table);
        std::vector<ColumnInfo> columns;
        while (info.executeStep()) {
            columns.push_back({info.getColumn(0).getString(), info.getColumn(1).getString(),
                               info.getColumn(2).getInt() != 0,
                               info.getColumn(3).isNull()
                                   ? std::nullopt
                                   : std::optional<std::string>(info.getColumn(3).getString()),
                               info.getColumn(4).getInt()});
        }
        return columns;
    }

    // The file as an older release left it: the statements of that schema version, in the order
    // that release ran them, with one row in every table it had.
    void writeOldFile(int version) {
        // The tables are created with their original columns only; later versions append columns
        // with ALTER TABLE, just as the upgrade does.
        SQLite::Database old = raw();
        old.exec("CREATE TABLE IF NOT EXISTS tabs (tab_id TEXT NOT NULL, account_id TEXT NOT NULL, "
                 "event_target TEXT, watched_folder TEXT, created_at INTEGER NOT NULL, "
                 "PRIMARY KEY (tab_id))");
        old.exec("CREATE TABLE IF NOT EXISTS upload_records (file_path TEXT NOT NULL, tab_id TEXT "
                 "NOT NULL, file_name TEXT NOT NULL, status TEXT NOT NULL, uploaded_at INTEGER, "
                 "error_message TEXT, PRIMARY KEY (file_path, tab_id))");
        old.exec("INSERT INTO tabs (tab_id, account_id, event_target, watched_folder, created_at) "
                 "VALUES ('t1', 'acc', 'ev1', 'C:\\Photos', 1700000000000)");
        old.exec(
            "INSERT INTO upload_records (file_path, tab_id, file_name, status, uploaded_at, "
            "error_message) VALUES ('C:\\Photos\\a.jpg', 't1', 'a.jpg', 'pending', NULL, NULL)");
        // Version 2 adds the album and section columns and detected_at. The tabs row then gets
        // album "Wedding" and section id "s1"; section_name stays NULL.
        if (version >= 2) {
            old.exec("ALTER TABLE tabs ADD COLUMN album_name TEXT");
            old.exec("ALTER TABLE tabs ADD COLUMN section_name TEXT");
            old.exec("ALTER TABLE tabs ADD COLUMN section_id TEXT");
            old.exec("ALTER TABLE upload_records ADD COLUMN detected_at INTEGER");
            old.exec("UPDATE tabs SET album_name = 'Wedding', section_id = 's1'");
            old.exec("UPDATE upload_records SET detected_at = 1700000000500");
        }
        // Version 3 adds app_deleted_files with one deleted-path row for tab t1.
        if (version >= 3) {
            old.exec(
                "CREATE TABLE IF NOT EXISTS app_deleted_files (file_path TEXT NOT NULL, tab_id "
                "TEXT NOT NULL, PRIMARY KEY (file_path, tab_id))");
            old.exec("INSERT INTO app_deleted_files VALUES ('C:\\Photos\\gone.jpg', 't1')");
        }
        // Version 4 adds album_upload_records with one successful outcome for the existing photo
        // and event ev1.
        if (version >= 4) {
            old.exec("CREATE TABLE IF NOT EXISTS album_upload_records (file_path TEXT NOT NULL, "
                     "tab_id TEXT NOT NULL, event_target TEXT NOT NULL, status TEXT NOT NULL, "
                     "uploaded_at INTEGER, error_message TEXT, "
                     "PRIMARY KEY (file_path, tab_id, event_target))");
            old.exec("INSERT INTO album_upload_records VALUES ('C:\\Photos\\a.jpg', 't1', 'ev1', "
                     "'success', 1700000001000, NULL)");
        }
        // Setting user_version last stamps the file with the version whose statements it holds.
        // The tests later read this value back through userVersion().
        old.exec("PRAGMA user_version = " + std::to_string(version));
    }
};

// The layout a fresh file gets. tab_id is the sole primary key, and view_mode is the only column
// with a default.
const std::vector<ColumnInfo> currentTabs{
    {"tab_id", "TEXT", true, std::nullopt, 1},
    {"account_id", "TEXT", true, std::nullopt, 0},
    {"event_target", "TEXT", false, std::nullopt, 0},
    {"watched_folder", "TEXT", false, std::nullopt, 0},
    {"album_name", "TEXT", false, std::nullopt, 0},
    {"section_name", "TEXT", false, std::nullopt, 0},
    {"section_id", "TEXT", false, std::nullopt, 0},
    {"created_at", "INTEGER", true, std::nullopt, 0},
    {"view_mode", "TEXT", true, "'list'", 0},
};
// In a fresh file detected_at sits before uploaded_at; an upgraded file has it last, as the
// upgrade test expects.
const std::vector<ColumnInfo> currentUploadRecords{
    {"file_path", "TEXT", true, std::nullopt, 1},
    {"tab_id", "TEXT", true, std::nullopt, 2},
    {"file_name", "TEXT", true, std::nullopt, 0},
    {"status", "TEXT", true, std::nullopt, 0},
    {"detected_at", "INTEGER", false, std::nullopt, 0},
    {"uploaded_at", "INTEGER", false, std::nullopt, 0},
    {"error_message", "TEXT", false, std::nullopt, 0},
};
const std::vector<ColumnInfo> currentAppDeletedFiles{
    {"file_path", "TEXT", true, std::nullopt, 1},
    {"tab_id", "TEXT", true, std::nullopt, 2},
};
// The primary key covers three columns: file_path, tab_id, event_target.
const std::vector<ColumnInfo> currentAlbumUploadRecords{
    {"file_path", "TEXT", true, std::nullopt, 1},
    {"tab_id", "TEXT", true, std::nullopt, 2},
    {"event_target", "TEXT", true, std::nullopt, 3},
    {"status", "TEXT", true, std::nullopt, 0},
    {"uploaded_at", "INTEGER", false, std::nullopt, 0},
    {"error_message", "TEXT", false, std::nullopt, 0},
};

// Constructing the store does not create the file; the first DAO call does, at schemaVersion 5
// with seven tables.
TEST_F(SchemaTest, FirstOperationCreatesTheFileWithItsTablesAtVersionFive) {
    // filePath() reports the path with native separators.
    ASSERT_EQ(db().filePath(), QDir::toNativeSeparators(file()));
    EXPECT_FALSE(QFileInfo::exists(file())) << "the file is opened lazily";

    EXPECT_TRUE(await(db().tabDao().getTabsByAccount(QStringLiteral("acc"))).empty());

    EXPECT_EQ(userVersion(), AppDatabase::schemaVersion);
    EXPECT_EQ(AppDatabase::schemaVersion, 5);
    // The four tables of the schema, and the three of the multipart uploads beside it.
    EXPECT_EQ(tableNames(), (QStringList{"album_upload_records", "app_deleted_files",
                                         "multipart_upload_parts", "multipart_upload_starts",
                                         "multipart_uploads", "tabs", "upload_records"}));
    EXPECT_EQ(tableInfo("tabs"), currentTabs);
    EXPECT_EQ(tableInfo("upload_records"), currentUploadRecords);
    EXPECT_EQ(tableInfo("app_deleted_files"), currentAppDeletedFiles);
    EXPECT_EQ(tableInfo("album_upload_records"), currentAlbumUploadRecords);
    // Primary key indexes that SQLite creates automatically have NULL sql, so a count of 7 means
    // one such index per table.
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql IS NULL"), 7)
        << "each table has its primary key index";
}

// sqlite3_temp_directory is a global of the SQLite library. The first open sets it to the native
// temp path. A second AppDatabase with a different temp folder leaves it unchanged.
TEST_F(SchemaTest, SetsSqlitesTempFolderOnceForTheProcess) {
    await(db().tabDao().getTabById(QStringLiteral("any")));
    ASSERT_NE(sqlite3_temp_directory, nullptr);
    const QString inEffect = QString::fromUtf8(sqlite3_temp_directory);
    EXPECT_EQ(inEffect, QDir::toNativeSeparators(QDir::tempPath()));

    QTemporaryDir otherDocuments;
    AppDatabase other(AppPaths{.documents = otherDocuments.path(),
                               .temp = otherDocuments.path(),
                               .data = otherDocuments.path()});
    await(other.tabDao().getTabById(QStringLiteral("any")));
    EXPECT_EQ(QString::fromUtf8(sqlite3_temp_directory), inEffect);
}

// Whatever the version, the upgrade appends the columns an old file lacks, in the order of the
// steps, so every upgraded file ends with the same columns.
const QStringList upgradedTabColumns{"tab_id",         "account_id", "event_target",
                                     "watched_folder", "created_at", "album_name",
                                     "section_name",   "section_id", "view_mode"};

// Each pass restarts the store, deletes the file, writes an old file, and lets the first DAO read
// run the upgrade. section_name is NULL after every upgrade, because writeOldFile never sets it.
TEST_F(SchemaTest, UpgradesEveryOlderVersionToFiveKeepingEveryRow) {
    for (int version = 1; version <= 4; ++version) {
        SCOPED_TRACE("from version " + std::to_string(version));
        restart();
        // Passes whether or not a file was there to delete.
        ASSERT_TRUE(QFile::remove(file()) || !QFileInfo::exists(file()));
        writeOldFile(version);

        const std::vector<Tab> tabs = await(db().tabDao().getTabsByAccount(QStringLiteral("acc")));
        EXPECT_EQ(userVersion(), 5);
        EXPECT_EQ(columnNames("tabs"), upgradedTabColumns);
        EXPECT_EQ(columnNames("upload_records"),
                  (QStringList{"file_path", "tab_id", "file_name", "status", "uploaded_at",
                               "error_message", "detected_at"}));
        EXPECT_EQ(tableInfo("app_deleted_files"), currentAppDeletedFiles);
        EXPECT_EQ(tableInfo("album_upload_records"), currentAlbumUploadRecords);
        // The view_mode added by the upgrade matches a fresh file's NOT NULL DEFAULT 'list', which
        // is why the old row reads back as "list".
        EXPECT_EQ(tableInfo("tabs").back(), currentTabs.back()) << "view_mode NOT NULL DEFAULT";

        const bool hadAlbum = version >= 2;
        ASSERT_EQ(tabs.size(), 1u);
        EXPECT_EQ(tabs[0],
                  (Tab{.tabId = "t1",
                       .accountId = "acc",
                       .eventTarget = "ev1",
                       .watchedFolder = "C:\\Photos",
                       .albumName = hadAlbum ? std::optional<QString>("Wedding") : std::nullopt,
                       .sectionName = std::nullopt,
                       .sectionId = hadAlbum ? std::optional<QString>("s1") : std::nullopt,
                       .createdAt = 1700000000000,
                       .viewMode = "list"}));

        const auto records = await(db().uploadRecordDao().getRecordsByTab(QStringLiteral("t1")));
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].fileName, "a.jpg");
        EXPECT_EQ(records[0].detectedAt,
                  hadAlbum ? std::optional<qint64>(1700000000500) : std::nullopt);

        const auto deleted = await(db().appDeletedFileDao().getDeletedPaths(QStringLiteral("t1")));
        EXPECT_EQ(deleted.size(), version >= 3 ? 1 : 0);
        const auto outcomes = await(db().albumUploadRecordDao().getRecordsByTabAndEvent(
            QStringLiteral("t1"), QStringLiteral("ev1")));
        EXPECT_EQ(outcomes.size(), version >= 4 ? 1u : 0u);
    }
}

TEST_F(SchemaTest, AFailingStepLeavesTheFileAsItWasAndTheNextOpenTriesAgain) {
    // A version-1 file that somehow has section_name already: the first ALTER of step 1 succeeds,
    // the second fails.
    writeOldFile(1);
    // Adding section_name ahead of time makes the upgrade's second ALTER collide with it.
    raw().exec("ALTER TABLE tabs ADD COLUMN section_name TEXT");
    const QStringList before = columnNames("tabs");

    try {
        await(db().tabDao().getTabsByAccount(QStringLiteral("acc")));
        ADD_FAILURE() << "the open must fail";
    } catch (const DatabaseError& error) {
        // The DatabaseError carries SQLite's own message and result code.
        EXPECT_STREQ(error.what(), "duplicate column name: section_name");
        EXPECT_EQ(error.code(), SQLITE_ERROR);
    }
    // The version stays at 1, so the next open runs the same steps again.
    EXPECT_EQ(userVersion(), 1);
    // album_name was added by the same step and is gone too, so a step's statements stand or fall
    // together.
    EXPECT_EQ(columnNames("tabs"), before) << "album_name was rolled back with the failed step";
    // No table from a later step was created.
    EXPECT_EQ(tableNames(), (QStringList{"tabs", "upload_records"}));
    EXPECT_EQ(count("SELECT count(*) FROM upload_records"), 1);

    // The next operation opens again, and with the file repaired the upgrade goes through.
    EXPECT_THROW(await(db().tabDao().getTabById(QStringLiteral("t1"))), DatabaseError);
    // Dropping the extra column lets every step run, taking the file from 1 to 5.
    raw().exec("ALTER TABLE tabs DROP COLUMN section_name");
    ASSERT_TRUE(await(db().tabDao().getTabById(QStringLiteral("t1"))).has_value());
    EXPECT_EQ(userVersion(), 5);
}

// Once the file is at version 7 the next open runs no step, leaves the columns unchanged and sets
// the version back to 5. Inserting a row shows the file is still usable.
TEST_F(SchemaTest, AFileAboveVersionFiveGetsNoStepAndIsSetToFive) {
    // Creates the file at version 5 first.
    await(db().tabDao().getTabById(QStringLiteral("create")));
    // The restart makes the next DAO call open the file again and read the new version.
    restart();
    raw().exec("PRAGMA user_version = 7");

    const QStringList columns = columnNames("tabs");

    await(db().tabDao().insertTab(
        {.tabId = QStringLiteral("t"), .accountId = QStringLiteral("acc"), .createdAt = 1}));
    EXPECT_EQ(userVersion(), 5);
    EXPECT_EQ(columnNames("tabs"), columns);
    EXPECT_EQ(count("SELECT count(*) FROM tabs"), 1);
}

// With no Documents folder filePath() is empty and every operation throws a DatabaseError with a
// fixed message. The failure repeats on each attempt, and a write fails the same way as a read.
TEST_F(SchemaTest, WithoutADocumentsFolderEveryOperationFails) {
    AppPaths noDocuments = paths();
    noDocuments.documents = std::nullopt;
    AppDatabase database(noDocuments);
    EXPECT_FALSE(database.filePath().has_value());

    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            await(database.tabDao().getTabsByAccount(QStringLiteral("acc")));
            ADD_FAILURE() << "no Documents folder, no database";
        } catch (const DatabaseError& error) {
            EXPECT_STREQ(error.what(), "Unable to get application documents directory");
        }
    }
    EXPECT_THROW(await(database.appDeletedFileDao().addDeletedFile(QStringLiteral("p"),
                                                                   QStringLiteral("t"))),
                 DatabaseError);
}

} // namespace
} // namespace zorvek::test
