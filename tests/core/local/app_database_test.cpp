/*
 * Tests the workspace database through its DAOs. Operations issued without waiting run and
 * complete in issue order, the documents folder and file are created at first use, close drains
 * the queue and then refuses new work, and destroying the database still carries out queued
 * writes.
 */
#include "core/local/database_error.h"
#include "core/local/tab_dao.h"
#include "store_fixture.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace zorvek::test {
namespace {

using AppDatabaseTest = StoreTest;

TabsCompanion newTab(int number) {
    return {.tabId = QStringLiteral("tab-%1").arg(number),
            .accountId = QStringLiteral("acc"),
            .createdAt = number};
}

// Awaits each flow in vector order, so the test has a single task to hand to await.
Task<void> awaitAll(std::vector<Task<void>>& flows) {
    for (Task<void>& flow : flows)
        co_await flow;
}

TEST_F(AppDatabaseTest, OperationsIssuedWithoutWaitingRunAndCompleteInIssueOrder) {
    TabDao& tabs = db().tabDao();
    std::vector<int> completed;
    std::vector<std::size_t> seenByRead(40);

    auto insert = [&](int i) -> Task<void> {
        co_await tabs.insertTab(newTab(i));
        completed.push_back(i);
    };
    auto read = [&](int i) -> Task<void> {
        const auto rows = co_await tabs.getTabsByAccount(QStringLiteral("acc"));
        seenByRead[static_cast<std::size_t>(i)] = rows.size();
        completed.push_back(i);
    };
    std::vector<Task<void>> flows;
    for (int i = 0; i < 40; ++i)
        flows.push_back(i % 2 == 0 ? insert(i) : read(i));
    // Issuing a task must not complete it synchronously.
    EXPECT_TRUE(completed.empty()) << "nothing completes before the UI thread's loop runs";
    await(awaitAll(flows));

    ASSERT_EQ(completed.size(), 40u);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(completed[static_cast<std::size_t>(i)], i);
        if (i % 2 == 1) {
            // Read i follows (i + 1) / 2 inserts. For example, read 5 comes after inserts 0, 2 and
            // 4 and sees 3 rows.
            EXPECT_EQ(seenByRead[static_cast<std::size_t>(i)], static_cast<std::size_t>(i + 1) / 2)
                << "a read sees exactly the writes issued before it";
        }
    }
}

TEST_F(AppDatabaseTest, AnAccountWithoutADocumentsFolderGetsOneAtTheFirstOperation) {
    // The fixture's documents folder is removed before the first operation.
    ASSERT_TRUE(QDir(documents()).removeRecursively());
    await(db().tabDao().insertTab(newTab(1)));
    EXPECT_TRUE(QFileInfo::exists(file()));
    EXPECT_EQ(await(db().tabDao().getTabsByAccount(QStringLiteral("acc"))).size(), 1u);
}

TEST_F(AppDatabaseTest, CloseFinishesWhatWasIssuedThenRefusesFurtherOperations) {
    // This insert is issued but not awaited before close.
    Task<void> pending = db().tabDao().insertTab(newTab(1));
    await(db().close());
    // Once close has been awaited, the insert issued before it is already finished.
    EXPECT_TRUE(pending.isReady());
    await(std::move(pending));
    EXPECT_EQ(count("SELECT count(*) FROM tabs"), 1);

    try {
        await(db().tabDao().getTabById(QStringLiteral("tab-1")));
        ADD_FAILURE() << "a closed database is not reopened";
    } catch (const DatabaseError& error) {
        // The exact message text is part of what is checked.
        EXPECT_STREQ(error.what(), "The workspace database is closed");
    }
}

// An upload's outcome is written just as the command line ends: the write must not be lost, or
// the next start sends the photo again.
TEST_F(AppDatabaseTest, DestroyedWithWritesQueuedMakesEveryOneOfThem) {
    // Any lookup makes the database open its file, so the 500 inserts below are queued behind an
    // open database.
    await(db().tabDao().getTabById(QStringLiteral("open the file")));
    std::vector<Task<void>> inserts;
    for (int i = 0; i < 500; ++i)
        inserts.push_back(db().tabDao().insertTab(newTab(i)));
    // The database goes away while all 500 inserts are still queued.
    drop();

    EXPECT_EQ(count("SELECT count(*) FROM tabs"), 500);
    // Each queued task still resolves without throwing afterwards.
    for (Task<void>& insert : inserts)
        EXPECT_NO_THROW(await(std::move(insert)));
}

} // namespace
} // namespace zorvek::test
