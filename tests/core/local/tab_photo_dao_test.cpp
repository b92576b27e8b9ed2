/*
 * Exercises TabPhotoDao, which writes and removes a tab's photos across upload_records,
 * album_upload_records and app_deleted_files. Helpers build pending upload records, pass them to
 * addPhotos with an optional album, and set an album record's status through the album DAO. rows()
 * counts through the raw connection. The tests cover the returned album statuses, rollback when
 * one table is gone, per-photo removal and forgetting, and wiping one tab's data.
 */
#include "core/local/album_upload_record_dao.h"
#include "core/local/app_deleted_file_dao.h"
#include "core/local/record_status.h"
#include "core/local/tab_dao.h"
#include "core/local/tab_photo_dao.h"
#include "core/local/tabs_companion.h"
#include "core/local/upload_record_dao.h"
#include "store_fixture.h"

namespace zorvek::test {
namespace {

class TabPhotoDaoTest : public StoreTest {
protected:
    TabPhotoDao& photos() { return db().tabPhotoDao(); }

    // Each record uses its path as the file name, status pending and detectedAt 1, which is enough
    // to satisfy the required columns.
    static std::vector<UploadRecordsCompanion> pending(const QString& tabId,
                                                       const QStringList& paths) {
        std::vector<UploadRecordsCompanion> records;
        for (const QString& path : paths)
            records.push_back({.filePath = path,
                               .tabId = tabId,
                               .fileName = path,
                               .status = RecordStatus::pending,
                               .detectedAt = qint64{1}});
        return records;
    }
    // Returns file path to status for photos the album already holds. With no album the map is
    // empty and no album rows are written.
    QHash<QString, QString> add(const QString& tabId, const QStringList& paths,
                                std::optional<QString> album) {
        return await(photos().addPhotos(tabId, pending(tabId, paths), std::move(album)));
    }
    // Always targets tab t1, which is the only tab these tests give statuses to.
    void setStatus(const QString& path, const QString& album, const QString& status) {
        await(db().albumUploadRecordDao().updateStatus(
            {.filePath = path, .tabId = u"t1", .eventTarget = album, .status = status}));
    }
    // The default where "1" counts every row. Table and clause are spliced into the SQL text, so
    // callers pass only literals.
    int rows(const std::string& table, const std::string& where = "1") const {
        return count("SELECT count(*) FROM " + table + " WHERE " + where);
    }
};

// Trace: a and b are written with no album. Then a goes into ev1 and is marked success. Adding a
// and c to ev1 returns a with its stored "success" and c as newly "pending", and upload_records
// grows to three (a, b, c).
TEST_F(TabPhotoDaoTest, AddingPhotosWritesBothRecordsAndTellsWhatTheAlbumHoldsAlready) {
    EXPECT_TRUE(add("t1", {"a.jpg", "b.jpg"}, std::nullopt).isEmpty()) << "no album, no records";
    EXPECT_EQ(rows("upload_records"), 2);
    EXPECT_EQ(rows("album_upload_records"), 0);

    add("t1", {"a.jpg"}, QStringLiteral("ev1"));
    setStatus("a.jpg", "ev1", RecordStatus::success);
    const QHash<QString, QString> statuses = add("t1", {"a.jpg", "c.jpg"}, QStringLiteral("ev1"));
    EXPECT_EQ(statuses, (QHash<QString, QString>{{"a.jpg", "success"}, {"c.jpg", "pending"}}));
    EXPECT_EQ(rows("upload_records"), 3);
    EXPECT_EQ(rows("album_upload_records", "status = 'success'"), 1);
}

// With album_upload_records dropped, the album write fails. upload_records still holds only the
// seed, so the call kept none of its upload records.
TEST_F(TabPhotoDaoTest, AWriteThatFailsHalfWayLeavesNothingBehind) {
    add("t1", {"seed.jpg"}, std::nullopt);
    raw().exec("DROP TABLE album_upload_records");
    EXPECT_THROW(add("t1", {"a.jpg", "b.jpg"}, QStringLiteral("ev1")), DatabaseError);
    EXPECT_EQ(rows("upload_records"), 1) << "the upload records were rolled back with the rest";
}

// a and b are each in ev1 and ev2, which makes four album rows. removePhoto leaves a marker and
// keeps a's album outcomes. forgetPhoto drops only the named album's row and leaves no marker.
TEST_F(TabPhotoDaoTest, RemovingAndForgettingAPhotoTouchOnlyItsOwnRows) {
    add("t1", {"a.jpg", "b.jpg"}, QStringLiteral("ev1"));
    add("t1", {"a.jpg", "b.jpg"}, QStringLiteral("ev2"));

    await(photos().removePhoto("a.jpg", "t1"));
    EXPECT_EQ(rows("upload_records", "file_path = 'a.jpg'"), 0);
    EXPECT_EQ(rows("app_deleted_files", "file_path = 'a.jpg'"), 1);
    EXPECT_EQ(rows("album_upload_records", "file_path = 'a.jpg'"), 2) << "outcomes stay";

    await(photos().forgetPhoto("b.jpg", "t1", QStringLiteral("ev1")));
    EXPECT_EQ(rows("upload_records", "file_path = 'b.jpg'"), 0);
    EXPECT_EQ(rows("album_upload_records", "file_path = 'b.jpg'"), 1) << "only ev1's row goes";
    EXPECT_EQ(rows("app_deleted_files", "file_path = 'b.jpg'"), 0) << "no marker";
}

// Each tab ends with a tab row, one upload record (a), two album rows and one deleted-file marker
// (b).
TEST_F(TabPhotoDaoTest, DeletingATabsDataRemovesEveryRowOfThatTabOnly) {
    for (const QString& tab : {QStringLiteral("t1"), QStringLiteral("t2")}) {
        TabsCompanion row{
            .tabId = tab, .accountId = QStringLiteral("acct"), .createdAt = qint64{1}};
        await(db().tabDao().insertTab(std::move(row)));
        await(photos().addPhotos(tab, pending(tab, {"a.jpg", "b.jpg"}), QStringLiteral("ev1")));
        await(photos().removePhoto("b.jpg", tab));
    }

    // Only a.jpg comes back, not the removed b.jpg. The list is sorted so the check does not
    // depend on the order returned.
    QStringList paths = await(photos().deleteTabData("t1", false));
    paths.sort();
    EXPECT_EQ(paths, QStringList({"a.jpg"}));
    for (const char* table : {"upload_records", "album_upload_records", "app_deleted_files"})
        EXPECT_EQ(rows(table, "tab_id = 't1'"), 0) << table;
    EXPECT_EQ(rows("tabs", "tab_id = 't1'"), 1) << "the row stays unless asked";
    EXPECT_EQ(rows("upload_records", "tab_id = 't2'"), 1);
    EXPECT_EQ(rows("album_upload_records", "tab_id = 't2'"), 2);

    // Passing true also removes t2's tab row, so only t1's row is left.
    await(photos().deleteTabData("t2", true));
    EXPECT_EQ(rows("tabs"), 1);
    EXPECT_EQ(rows("album_upload_records"), 0);
}

} // namespace
} // namespace zorvek::test
