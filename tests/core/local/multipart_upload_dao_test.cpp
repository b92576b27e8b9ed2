/*
 * Tests MultipartUploadDao's records of multipart uploads, their parts, and the starts recorded
 * before an upload id exists. upload() builds a full record whose path and object key come from
 * the id. The tests write, call restart(), and read back to check persistence, oldest-first
 * ordering by startedAt, replacement of a repeated id, lookups of records whose tab has no row in
 * tabs, and that an upload added with a start id removes that start. The last test checks that the
 * tables are added without touching the schema version.
 */
#include "core/local/multipart_upload_dao.h"
#include "core/local/tab_dao.h"
#include "core/local/tabs_companion.h"
#include "store_fixture.h"

namespace zorvek::test {
namespace {

using namespace Qt::StringLiterals;
using MultipartUploadDaoTest = StoreTest;

// sourceSize and sourceModifiedAt are the same for every record, so only the id, tab and startedAt
// differ.
MultipartUpload upload(const char* id, const char* tab, qint64 startedAt) {
    return MultipartUpload{.uploadId = QString::fromLatin1(id),
                           .tabId = QString::fromLatin1(tab),
                           .filePath = u"/photos/"_s + QString::fromLatin1(id) + u".jpg"_s,
                           .objectKey = u"temp/prod/"_s + QString::fromLatin1(id) + u".jpg"_s,
                           .sourceSize = 12'000'000,
                           .sourceModifiedAt = 1'765'000'000'123,
                           .startedAt = startedAt};
}

QStringList idsOf(const std::vector<MultipartUpload>& uploads) {
    QStringList ids;
    for (const MultipartUpload& each : uploads)
        ids << each.uploadId;
    return ids;
}

TEST_F(MultipartUploadDaoTest, UploadsKeepTheirSourceAndPartsUntilDeleted) {
    MultipartUploadDao& dao = db().multipartUploadDao();
    // u2 (startedAt 20) is added before u1 (10), so an oldest-first result proves sorting by
    // startedAt rather than by insertion order.
    MultipartUpload second = upload("u2", "t1", 20);
    MultipartUpload first = upload("u1", "t1", 10);
    MultipartUpload other = upload("u3", "t2", 5);
    await(dao.addUpload(second));
    await(dao.addUpload(first));
    await(dao.addUpload(other));
    // Part 2 comes first and part 1 twice. The read expects parts in ascending number, with the
    // later "a" replacing "stale".
    await(dao.addPart(u"u1"_s, 2, u"\"b\""_s));
    await(dao.addPart(u"u1"_s, 1, u"\"stale\""_s));
    await(dao.addPart(u"u1"_s, 1, u"\"a\""_s));

    // restart() runs between the writes and the reads, so the checks cover what survives
    // reopening.
    restart();
    const std::vector<MultipartUpload> found =
        await(db().multipartUploadDao().getUploadsByTab(u"t1"_s));
    ASSERT_EQ(idsOf(found), (QStringList{"u1", "u2"})) << "oldest first";
    const MultipartUpload& read = found.front();
    EXPECT_EQ(read.tabId, u"t1"_s);
    EXPECT_EQ(read.filePath, u"/photos/u1.jpg"_s);
    EXPECT_EQ(read.objectKey, u"temp/prod/u1.jpg"_s);
    EXPECT_EQ(read.sourceSize, 12'000'000);
    EXPECT_EQ(read.sourceModifiedAt, 1'765'000'000'123);
    ASSERT_EQ(read.parts.size(), 2);
    EXPECT_EQ(read.parts[0].partNumber, 1);
    EXPECT_EQ(read.parts[0].etag, u"\"a\""_s) << "the newer ETag of a part wins";
    EXPECT_EQ(read.parts[1].partNumber, 2);
    // u2 never had a part added.
    EXPECT_TRUE(found.back().parts.isEmpty());

    // Recording an id again starts it over.
    MultipartUpload again = upload("u1", "t1", 30);
    // Re-adding u1 drops both of its recorded parts.
    await(db().multipartUploadDao().addUpload(again));
    EXPECT_EQ(count("SELECT count(*) FROM multipart_upload_parts WHERE upload_id = 'u1'"), 0);

    await(db().multipartUploadDao().deleteUpload(u"u2"_s));
    // Deleting an unknown id completes without throwing.
    await(db().multipartUploadDao().deleteUpload(u"never"_s));
    EXPECT_EQ(idsOf(await(db().multipartUploadDao().getUploadsByTab(u"t1"_s))), QStringList{"u1"});
    EXPECT_EQ(idsOf(await(db().multipartUploadDao().getUploadsByTab(u"t2"_s))), QStringList{"u3"});
}

TEST_F(MultipartUploadDaoTest, UploadsOfClosedTabsAreFoundForAborting) {
    // Only "open" has a row in tabs, so u2 under "closed" counts as having no tab.
    TabsCompanion tab{.tabId = u"open"_s, .accountId = u"acc"_s, .createdAt = 1};
    await(db().tabDao().insertTab(std::move(tab)));
    MultipartUpload kept = upload("u1", "open", 1);
    MultipartUpload orphan = upload("u2", "closed", 2);
    await(db().multipartUploadDao().addUpload(kept));
    await(db().multipartUploadDao().addUpload(orphan));
    EXPECT_EQ(idsOf(await(db().multipartUploadDao().getUploadsWithoutTab())), QStringList{"u2"});
}

TEST_F(MultipartUploadDaoTest, AStartGoesWithTheUploadThatReplacesIt) {
    TabsCompanion openTab{.tabId = u"open"_s, .accountId = u"acc"_s, .createdAt = 1};
    await(db().tabDao().insertTab(std::move(openTab)));
    MultipartUploadDao& dao = db().multipartUploadDao();
    const auto start = [](const char* id, const char* tab, qint64 startedAt) {
        return MultipartUploadStart{.startId = QString::fromLatin1(id),
                                    .tabId = QString::fromLatin1(tab),
                                    .filePath = u"/photos/a.jpg"_s,
                                    .objectKey = u"temp/prod/a.jpg"_s,
                                    .startedAt = startedAt};
    };
    // s2 (startedAt 20) is added before s1 (10) to test the ordering, as with uploads.
    await(dao.addStart(start("s2", "open", 20)));
    await(dao.addStart(start("s1", "open", 10)));
    await(dao.addStart(start("s3", "closed", 5)));
    const auto idsOfStarts = [](const std::vector<MultipartUploadStart>& starts) {
        QStringList ids;
        for (const MultipartUploadStart& each : starts)
            ids << each.startId;
        return ids;
    };

    restart();
    MultipartUploadDao& reopened = db().multipartUploadDao();
    const std::vector<MultipartUploadStart> found = await(reopened.getStartsByTab(u"open"_s));
    ASSERT_EQ(idsOfStarts(found), (QStringList{"s1", "s2"})) << "oldest first";
    EXPECT_EQ(found.front().filePath, u"/photos/a.jpg"_s);
    EXPECT_EQ(found.front().objectKey, u"temp/prod/a.jpg"_s);
    EXPECT_EQ(found.front().startedAt, 10);
    // s3's tab "closed" was never inserted.
    EXPECT_EQ(idsOfStarts(await(reopened.getStartsWithoutTab())), QStringList{"s3"});

    MultipartUpload answered = upload("u1", "open", 11);
    // Passing start id s1 removes that start in the same call, leaving s2. getUploadIds then holds
    // only u1.
    await(reopened.addUpload(answered, u"s1"_s));
    EXPECT_EQ(idsOfStarts(await(reopened.getStartsByTab(u"open"_s))), QStringList{"s2"});
    EXPECT_EQ(await(reopened.getUploadIds()), QSet<QString>{u"u1"_s});
    await(reopened.deleteStart(u"s2"_s));
    await(reopened.deleteStart(u"never"_s));
    EXPECT_TRUE(await(reopened.getStartsByTab(u"open"_s)).empty());
}

// The tables stand beside the numbered schema: a version-5 file without them gets them at its
// next open and stays at version 5.
TEST_F(MultipartUploadDaoTest, AnOpenAddsTheTablesToAFileWithoutThemAndKeepsItsVersion) {
    // The first operation creates the file. After restart(), the three tables are dropped with raw
    // SQL.
    await(db().tabDao().getTabById(u"any"_s));
    restart();
    raw().exec("DROP TABLE multipart_upload_parts");
    raw().exec("DROP TABLE multipart_uploads");
    raw().exec("DROP TABLE multipart_upload_starts");
    MultipartUpload first = upload("u1", "t1", 1);
    await(db().multipartUploadDao().addUpload(first));
    // A start with only its id set is still accepted.
    await(db().multipartUploadDao().addStart(MultipartUploadStart{.startId = u"s1"_s}));
    // Recreating the tables leaves user_version at 5.
    EXPECT_EQ(userVersion(), 5);
    EXPECT_EQ(count("SELECT count(*) FROM multipart_uploads"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM multipart_upload_starts"), 1);
}

} // namespace
} // namespace zorvek::test
