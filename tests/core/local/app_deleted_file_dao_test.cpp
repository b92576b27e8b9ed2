/*
 * Tests that AppDeletedFileDao keeps one deletion marker per exact path and tab, returns a tab's
 * paths as a set, and clears only the named tab.
 */
#include "core/local/app_deleted_file_dao.h"
#include "store_fixture.h"

namespace zorvek::test {
namespace {

using AppDeletedFileDaoTest = StoreTest;

TEST_F(AppDeletedFileDaoTest, MarkersAreKeptOncePerPathAndTab) {
    AppDeletedFileDao& deleted = db().appDeletedFileDao();
    await(deleted.addDeletedFile("C:\\a.jpg", "t1"));
    await(deleted.addDeletedFile("C:\\a.jpg", "t1"));
    // This path differs only in letter case and counts as a separate path, making three rows.
    await(deleted.addDeletedFile("C:\\A.jpg", "t1"));
    await(deleted.addDeletedFile("C:\\a.jpg", "t2"));

    EXPECT_EQ(count("SELECT count(*) FROM app_deleted_files"), 3);
    EXPECT_EQ(await(deleted.getDeletedPaths("t1")), (QSet<QString>{"C:\\a.jpg", "C:\\A.jpg"}))
        << "paths are kept exactly as spelled";

    await(deleted.deleteByTab("t1"));
    EXPECT_TRUE(await(deleted.getDeletedPaths("t1")).isEmpty());
    EXPECT_EQ(await(deleted.getDeletedPaths("t2")), QSet<QString>{"C:\\a.jpg"});
}

} // namespace
} // namespace zorvek::test
