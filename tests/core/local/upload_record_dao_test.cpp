/*
 * Exercises UploadRecordDao, whose rows are keyed by file path and tab id together. photo() builds
 * a pending record named after the path's last segment. The tests cover four areas. Upsert
 * overwrites present columns and keeps stored absent ones, and a tab's rows come ordered by
 * detection time. Batches are written whole or not at all, whether refused by the DAO's own check
 * or by SQLite midway. Empty batches never open the file, and one test writes a 50000-row batch.
 */
#include "core/local/database_error.h"
#include "core/local/invalid_data_error.h"
#include "core/local/record_status.h"
#include "core/local/upload_record_dao.h"
#include "store_fixture.h"

namespace zorvek::test {
namespace {

// lastIndexOf gives -1 when there is no backslash, so +1 yields 0 and the whole path is the name.
// "C:\\Photos\\a.jpg" gives "a.jpg", while "b.jpg" stays "b.jpg".
UploadRecordsCompanion photo(const QString& path, const QString& tabId,
                             std::optional<qint64> detectedAt) {
    return {.filePath = path,
            .tabId = tabId,
            .fileName = path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1),
            .status = RecordStatus::pending,
            .detectedAt = detectedAt};
}

class UploadRecordDaoTest : public StoreTest {
protected:
    UploadRecordDao& records() { return db().uploadRecordDao(); }

    QStringList pathsOf(const QString& tabId) {
        QStringList paths;
        for (const UploadRecord& record : await(records().getRecordsByTab(tabId)))
            paths.append(record.filePath);
        return paths;
    }
    // A trigger that makes SQLite itself refuse one photo, so a batch fails halfway through.
    void refuseInSqlite(const QString& path) {
        // A query on an unknown tab only makes the DAO create the file and its schema, so the
        // trigger's table exists when raw() opens it.
        await(records().getRecordsByTab(QStringLiteral("open the file")));
        // The path is spliced into the trigger's SQL, so it must be a literal without quotes.
        raw().exec("CREATE TRIGGER refuse BEFORE INSERT ON upload_records WHEN NEW.file_path = '" +
                   path.toStdString() + "' BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END");
    }
};

// The raw UPDATE sets columns that photo() leaves absent. The second upsert then sets detectedAt
// to 200 and status back to pending, while uploadedAt 7 and errorMessage "x" stay.
TEST_F(UploadRecordDaoTest, UpsertOfAKnownPhotoUpdatesItsPresentColumnsAndKeepsOneRow) {
    const QString path = QStringLiteral("C:\\Photos\\a.jpg");
    await(records().upsertRecord(photo(path, QStringLiteral("t1"), 100)));
    raw().exec("UPDATE upload_records SET status = 'old', uploaded_at = 7, error_message = 'x'");

    await(records().upsertRecord(photo(path, QStringLiteral("t1"), 200)));

    const auto rows = await(records().getRecordsByTab(QStringLiteral("t1")));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (UploadRecord{.filePath = path,
                                     .tabId = "t1",
                                     .fileName = "a.jpg",
                                     .status = "pending",
                                     .detectedAt = 200,
                                     .uploadedAt = 7,
                                     .errorMessage = "x"}))
        << "absent columns keep their stored values";
}

// Because the tab is part of the key, deleting in t1 leaves t2's row for the same path.
TEST_F(UploadRecordDaoTest, OnePhotoInTwoTabsIsTwoRows) {
    const QString path = QStringLiteral("C:\\Photos\\a.jpg");
    await(records().upsertRecord(photo(path, QStringLiteral("t1"), 1)));
    await(records().upsertRecord(photo(path, QStringLiteral("t2"), 1)));
    EXPECT_EQ(pathsOf(QStringLiteral("t1")), QStringList{path});
    EXPECT_EQ(pathsOf(QStringLiteral("t2")), QStringList{path});

    await(records().deleteRecord(path, QStringLiteral("t1")));
    EXPECT_EQ(pathsOf(QStringLiteral("t1")), QStringList{});
    EXPECT_EQ(pathsOf(QStringLiteral("t2")), QStringList{path});
}

TEST_F(UploadRecordDaoTest, ATabsRecordsComeNewestFirstAndUndatedLast) {
    await(records().upsertRecords({photo("b.jpg", "t1", 100), photo("old.jpg", "t1", std::nullopt),
                                   photo("d.jpg", "t1", 300), photo("c.jpg", "t1", 200),
                                   photo("other.jpg", "t2", 999)}));
    EXPECT_EQ(pathsOf(QStringLiteral("t1")), (QStringList{"d.jpg", "c.jpg", "b.jpg", "old.jpg"}));

    await(records().deleteRecordsByTab(QStringLiteral("t1")));
    EXPECT_EQ(pathsOf(QStringLiteral("t1")), QStringList{});
    EXPECT_EQ(pathsOf(QStringLiteral("t2")), QStringList{"other.jpg"});
}

// A record whose fileName is absent fails the DAO's check, so neither a.jpg nor b.jpg is written.
TEST_F(UploadRecordDaoTest, ABatchIsWrittenWholeOrNotAtAll) {
    await(records().upsertRecords({photo("keep.jpg", "t1", 1)}));

    // Refused by the integrity check: nothing is sent.
    std::vector<UploadRecordsCompanion> invalid{photo("a.jpg", "t1", 2), photo("b.jpg", "t1", 3)};
    invalid[1].fileName = ColumnValue<QString>::absent();
    EXPECT_THROW(await(records().upsertRecords(std::move(invalid))), InvalidDataError);

    // Refused by SQLite at the third row: the first two are rolled back.
    refuseInSqlite(QStringLiteral("bad.jpg"));
    try {
        // The trigger refuses the third row. Both the new a.jpg and keep.jpg's change to
        // detectedAt 9 must be undone.
        await(records().upsertRecords({photo("a.jpg", "t1", 2), photo("keep.jpg", "t1", 9),
                                       photo("bad.jpg", "t1", 4), photo("c.jpg", "t1", 5)}));
        ADD_FAILURE() << "the trigger refuses bad.jpg";
    } catch (const DatabaseError& error) {
        EXPECT_STREQ(error.what(), "refused by trigger");
    }
    const auto rows = await(records().getRecordsByTab(QStringLiteral("t1")));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].detectedAt, 1) << "the update of keep.jpg was rolled back too";

    // The connection is usable afterwards: no transaction was left open.
    await(records().upsertRecords({photo("a.jpg", "t1", 2), photo("keep.jpg", "t1", 9)}));
    // After success, keep.jpg(9) precedes a.jpg(2) by newest first.
    EXPECT_EQ(pathsOf(QStringLiteral("t1")), (QStringList{"keep.jpg", "a.jpg"}));
}

// An AppDatabase without a documents folder cannot open. An empty batch still returns without
// error, so it never tries to open.
TEST_F(UploadRecordDaoTest, AnEmptyBatchRunsNothing) {
    AppPaths noDocuments = paths();
    noDocuments.documents = std::nullopt;
    AppDatabase unusable(noDocuments);
    EXPECT_NO_THROW(await(unusable.uploadRecordDao().upsertRecords({})))
        << "a store that cannot open is not even asked";

    await(records().upsertRecords({}));
    EXPECT_FALSE(QFileInfo::exists(file())) << "the file was not opened";
}

// detectedAt runs from 0 to 49999. Newest first puts path 49999 at the front and detectedAt 0 at
// the back.
TEST_F(UploadRecordDaoTest, A50000PhotoBatchIsOneTransaction) {
    constexpr int photos = 50000;
    std::vector<UploadRecordsCompanion> batch;
    batch.reserve(photos);
    for (int i = 0; i < photos; ++i)
        batch.push_back(photo(QStringLiteral("C:\\Big\\%1.jpg").arg(i), "t1", i));
    await(records().upsertRecords(std::move(batch)));

    const auto rows = await(records().getRecordsByTab(QStringLiteral("t1")));
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(photos));
    EXPECT_EQ(rows.front().filePath, QStringLiteral("C:\\Big\\%1.jpg").arg(photos - 1));
    EXPECT_EQ(rows.back().detectedAt, 0);
}

} // namespace
} // namespace zorvek::test
