/*
 * Tests AlbumUploadRecordDao's outcome rows, one per file path, tab id and event target, against
 * the store set up by StoreTest. The helpers await each DAO call so every step finishes before the
 * next. setStatus always targets tab t1 and event ev1. The tests pin down four rules:
 * ensurePending and its batch form only insert missing rows, updateStatus only changes rows that
 * already exist, and rows are deleted either by full key or by tab.
 */
#include "core/local/album_upload_record_dao.h"
#include "core/local/record_status.h"
#include "store_fixture.h"

namespace zorvek::test {
namespace {

class AlbumUploadRecordDaoTest : public StoreTest {
protected:
    AlbumUploadRecordDao& outcomes() { return db().albumUploadRecordDao(); }

    // Returns the rows of one tab and event, already awaited.
    std::vector<AlbumUploadRecord> of(const QString& tabId, const QString& eventTarget) {
        return await(outcomes().getRecordsByTabAndEvent(tabId, eventTarget));
    }
    void ensure(const QString& path, const QString& tabId, const QString& eventTarget) {
        await(outcomes().ensurePending(
            {.filePath = path, .tabId = tabId, .eventTarget = eventTarget}));
    }
    // The QStringView points into the by-value errorMessage parameter, which lives until the
    // awaited call has finished.
    void setStatus(const QString& path, const QString& status, std::optional<qint64> uploadedAt,
                   std::optional<QString> errorMessage) {
        const std::optional<QStringView> message =
            errorMessage ? std::optional<QStringView>(*errorMessage) : std::nullopt;
        await(outcomes().updateStatus({.filePath = path,
                                       .tabId = u"t1",
                                       .eventTarget = u"ev1",
                                       .status = status,
                                       .uploadedAt = uploadedAt,
                                       .errorMessage = message}));
    }
};

TEST_F(AlbumUploadRecordDaoTest, EnsurePendingCreatesARowOnceAndNeverTouchesAnExistingOne) {
    ensure("a.jpg", "t1", "ev1");
    // The second call finds the row and does nothing, so only one pending row is expected.
    ensure("a.jpg", "t1", "ev1");
    EXPECT_EQ(
        of("t1", "ev1"),
        (std::vector<AlbumUploadRecord>{
            {.filePath = "a.jpg", .tabId = "t1", .eventTarget = "ev1", .status = "pending"}}));

    // Once the row is marked success, a later ensurePending must not reset it to pending.
    setStatus("a.jpg", RecordStatus::success, 1700000000000, std::nullopt);
    ensure("a.jpg", "t1", "ev1");
    EXPECT_EQ(of("t1", "ev1").at(0).status, "success");

    // Another album of the same tab is a row of its own.
    ensure("a.jpg", "t1", "ev2");
    EXPECT_EQ(of("t1", "ev2").at(0).status, "pending");
    // Raw SQL confirms two rows: the same path under ev1 and under ev2.
    EXPECT_EQ(count("SELECT count(*) FROM album_upload_records"), 2);
}

TEST_F(AlbumUploadRecordDaoTest, EnsurePendingIssuedBackToBackForOnePhotoStillMakesOneRow) {
    // All five calls are issued before any is awaited, so they are queued together. They must
    // still produce a single row.
    std::vector<Task<void>> racing;
    for (int i = 0; i < 5; ++i) {
        racing.push_back(outcomes().ensurePending(
            {.filePath = u"a.jpg", .tabId = u"t1", .eventTarget = u"ev1"}));
    }
    for (Task<void>& each : racing)
        await(std::move(each));
    EXPECT_EQ(of("t1", "ev1").size(), 1u);
}

TEST_F(AlbumUploadRecordDaoTest, EnsurePendingBatchInsertsOnlyThePhotosWithoutARow) {
    ensure("done.jpg", "t1", "ev1");
    setStatus("done.jpg", RecordStatus::success, 5, std::nullopt);

    // The batch repeats new.jpg and includes done.jpg, which already has a row. done.jpg keeps its
    // success status and uploadedAt of 5, and new.jpg is inserted once.
    await(outcomes().ensurePendingBatch(
        {AlbumUploadRecordsCompanion::insert("new.jpg", "t1", "ev1"),
         AlbumUploadRecordsCompanion::insert("done.jpg", "t1", "ev1"),
         AlbumUploadRecordsCompanion::insert("new.jpg", "t1", "ev1")}));

    const auto rows = of("t1", "ev1");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].status, "success");
    EXPECT_EQ(rows[0].uploadedAt, 5);
    EXPECT_EQ(
        rows[1],
        (AlbumUploadRecord{
            .filePath = "new.jpg", .tabId = "t1", .eventTarget = "ev1", .status = "pending"}));
}

TEST_F(AlbumUploadRecordDaoTest, UpdateStatusWritesAllThreeColumnsOfAnExistingRowOnly) {
    ensure("a.jpg", "t1", "ev1");

    // A failure with a message and no uploadedAt.
    setStatus("a.jpg", RecordStatus::failed, std::nullopt, QStringLiteral("Exception: timeout"));
    EXPECT_EQ(of("t1", "ev1").at(0), (AlbumUploadRecord{.filePath = "a.jpg",
                                                        .tabId = "t1",
                                                        .eventTarget = "ev1",
                                                        .status = "failed",
                                                        .errorMessage = "Exception: timeout"}));

    // Passing nullopt for the message clears the earlier one, since status, uploadedAt and
    // errorMessage are all written.
    setStatus("a.jpg", RecordStatus::success, 1700000000999, std::nullopt);
    EXPECT_EQ(of("t1", "ev1").at(0), (AlbumUploadRecord{.filePath = "a.jpg",
                                                        .tabId = "t1",
                                                        .eventTarget = "ev1",
                                                        .status = "success",
                                                        .uploadedAt = 1700000000999,
                                                        .errorMessage = std::nullopt}));

    // With no matching row the update inserts nothing and raises no error.
    setStatus("missing.jpg", RecordStatus::success, 1, std::nullopt);
    EXPECT_EQ(count("SELECT count(*) FROM album_upload_records"), 1) << "never creates a row";
}

TEST_F(AlbumUploadRecordDaoTest, DeletesByKeyOrByTab) {
    ensure("a.jpg", "t1", "ev1");
    ensure("a.jpg", "t1", "ev2");
    ensure("b.jpg", "t1", "ev1");
    ensure("a.jpg", "t2", "ev1");

    // Deleting by full key leaves b.jpg in ev1 and a.jpg in ev2.
    await(outcomes().deleteRecord("a.jpg", "t1", "ev1"));
    EXPECT_EQ(of("t1", "ev1").size(), 1u);
    EXPECT_EQ(of("t1", "ev2").size(), 1u);

    // Deleting by tab removes t1's rows across all events and leaves tab t2 alone.
    await(outcomes().deleteRecordsByTab("t1"));
    EXPECT_TRUE(of("t1", "ev1").empty());
    EXPECT_TRUE(of("t1", "ev2").empty());
    EXPECT_EQ(of("t2", "ev1").size(), 1u);
}

} // namespace
} // namespace zorvek::test
