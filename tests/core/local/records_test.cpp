/*
 * Unit tests for the local store's record types and write companions. They check each record's
 * text form, the three states of a column value (absent, NULL or a value), the columns an insert
 * constructor fills, and how checkInsert and checkUpdate judge a column list against a table
 * definition. A companion's presentColumns() yields WriteColumn entries whose column points at the
 * column definition. The checks take that list together with a TableDefinition from StoreTables
 * and throw InvalidDataError naming the offending fields. The tests share no state.
 */
#include "core/local/album_upload_record.h"
#include "core/local/album_upload_records_companion.h"
#include "core/local/app_deleted_file.h"
#include "core/local/app_deleted_files_companion.h"
#include "core/local/integrity_check.h"
#include "core/local/invalid_data_error.h"
#include "core/local/store_tables.h"
#include "core/local/tab.h"
#include "core/local/tabs_companion.h"
#include "core/local/upload_record.h"
#include "core/local/upload_records_companion.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <string>

namespace zorvek {
namespace {

// Turns the columns a companion will write into their SQL names, in the order presentColumns()
// gave them, so a test can compare them with a plain list. Each name is copied as Latin-1 from the
// definition's name using its explicit size, so no terminator is needed.
QStringList namesOf(const std::vector<WriteColumn>& columns) {
    QStringList names;
    for (const WriteColumn& column : columns)
        names.append(QString::fromLatin1(column.column->name.data(),
                                         static_cast<qsizetype>(column.column->name.size())));
    return names;
}

// Fields print in table column order, whatever order the initialiser used. Unset optional fields
// print as null, while an empty string prints as nothing after the colon, as albumName shows.
TEST(RecordsTest, TextFormListsEveryFieldInColumnOrder) {
    const Tab tab{.tabId = "t1",
                  .accountId = "acc",
                  .eventTarget = "ev",
                  .albumName = "",
                  .createdAt = 1700000000000,
                  .viewMode = "list"};
    EXPECT_EQ(tab.toString(),
              "Tab(tabId: t1, accountId: acc, eventTarget: ev, watchedFolder: null, albumName: , "
              "sectionName: null, sectionId: null, createdAt: 1700000000000, viewMode: list)");
    // uploadedAt and errorMessage were never set, so both print as null.
    EXPECT_EQ((UploadRecord{.filePath = "a.jpg",
                            .tabId = "t1",
                            .fileName = "a.jpg",
                            .status = "pending",
                            .detectedAt = 5})
                  .toString(),
              "UploadRecord(filePath: a.jpg, tabId: t1, fileName: a.jpg, status: pending, "
              "detectedAt: 5, uploadedAt: null, errorMessage: null)");
    EXPECT_EQ((AppDeletedFile{.filePath = "a.jpg", .tabId = "t1"}).toString(),
              "AppDeletedFile(filePath: a.jpg, tabId: t1)");
    // Here errorMessage is set and uploadedAt is not, so only uploadedAt prints as null.
    EXPECT_EQ((AlbumUploadRecord{.filePath = "a.jpg",
                                 .tabId = "t1",
                                 .eventTarget = "ev",
                                 .status = "failed",
                                 .errorMessage = "boom"})
                  .toString(),
              "AlbumUploadRecord(filePath: a.jpg, tabId: t1, eventTarget: ev, status: failed, "
              "uploadedAt: null, errorMessage: boom)");
}

// A default-constructed ColumnValue is absent: it is not written, toSql() is empty and value()
// throws std::logic_error. null() is present and NULL. Any assigned value, even an empty QString,
// is present and not NULL.
TEST(RecordsTest, ColumnValueTellsAbsentFromNullFromAValue) {
    const ColumnValue<QString> absent;
    const ColumnValue<QString> null = ColumnValue<QString>::null();
    const ColumnValue<QString> empty = QString();
    const ColumnValue<QString> fromMissing = std::optional<QString>();
    const ColumnValue<qint64> number = 42;

    EXPECT_FALSE(absent.isPresent());
    EXPECT_FALSE(absent.toSql().has_value());
    EXPECT_THROW(absent.value(), std::logic_error);
    EXPECT_TRUE(null.isPresent() && null.isNull());
    EXPECT_EQ(null.toSql(), SqlValue{});
    // An empty std::optional converts to the NULL state, not to absent.
    EXPECT_EQ(fromMissing, null);
    EXPECT_FALSE(empty.isNull()) << "\"\" is a value, not NULL";
    EXPECT_EQ(empty.toSql(), SqlValue{QString()});
    EXPECT_EQ(number.toSql(), SqlValue{qint64{42}});
}

// insert() sets the key columns and gives status the value "pending". presentColumns() lists only
// the columns that were set, in table order, and that list passes checkInsert.
TEST(RecordsTest, InsertConstructorsFillTheRequiredColumns) {
    const auto outcome = AlbumUploadRecordsCompanion::insert("a.jpg", "t1", "ev");
    EXPECT_EQ(outcome.status.value(), "pending");
    EXPECT_EQ(namesOf(outcome.presentColumns()),
              (QStringList{"file_path", "tab_id", "event_target", "status"}));
    EXPECT_NO_THROW(checkInsert(StoreTables::albumUploadRecords, outcome.presentColumns()));

    const auto marker = AppDeletedFilesCompanion::insert("a.jpg", "t1");
    EXPECT_EQ(namesOf(marker.presentColumns()), (QStringList{"file_path", "tab_id"}));
    EXPECT_NO_THROW(checkInsert(StoreTables::appDeletedFiles, marker.presentColumns()));
}

// The message lists offending fields in column order. On insert a missing NOT NULL column is "is
// required" and an explicit NULL is "must not be null"; fields() returns the same field names.
TEST(RecordsTest, IntegrityCheckNamesEveryOffendingField) {
    struct Case {
        const TableDefinition* table;
        std::vector<WriteColumn> columns;
        bool insert;
        std::string message;
        QStringList fields;
    };
    // The album case runs as an update, so its missing required columns are not reported; only the
    // NULL eventTarget is.
    const std::vector<Case> cases{
        {&StoreTables::tabs,
         TabsCompanion{}.presentColumns(),
         true,
         "Invalid data for tabs: tabId is required, accountId is required, createdAt is required.",
         {"tabId", "accountId", "createdAt"}},
        {&StoreTables::uploadRecords,
         UploadRecordsCompanion{
             .filePath = "a", .tabId = "t", .status = ColumnValue<QString>::null()}
             .presentColumns(),
         true,
         "Invalid data for upload_records: fileName is required, status must not be null.",
         {"fileName", "status"}},
        {&StoreTables::appDeletedFiles,
         AppDeletedFilesCompanion{.tabId = "t"}.presentColumns(),
         true,
         "Invalid data for app_deleted_files: filePath is required.",
         {"filePath"}},
        {&StoreTables::albumUploadRecords,
         AlbumUploadRecordsCompanion{.eventTarget = ColumnValue<QString>::null()}.presentColumns(),
         false,
         "Invalid data for album_upload_records: eventTarget must not be null.",
         {"eventTarget"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            // Picks the insert or update check for the case. Reaching the next line means nothing
            // was thrown.
            c.insert ? checkInsert(*c.table, c.columns) : checkUpdate(*c.table, c.columns);
            ADD_FAILURE() << "the check must refuse";
        } catch (const InvalidDataError& error) {
            EXPECT_EQ(error.what(), c.message);
            EXPECT_EQ(error.fields(), c.fields);
        }
    }
    // An update may leave out required columns and set nullable ones to NULL.
    EXPECT_NO_THROW(checkUpdate(
        StoreTables::tabs,
        TabsCompanion{.tabId = "t", .eventTarget = ColumnValue<QString>::null()}.presentColumns()));
}

} // namespace
} // namespace zorvek
