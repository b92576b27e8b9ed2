/*
 * Exercises the tab table's data access object on a fresh database per test, built by StoreTest.
 * Records go in as companion structs whose fields can be present, absent or explicitly NULL. The
 * tests check four things: inserts and updates write only present fields, required fields are
 * checked before any SQL runs, SQLite constraint failures surface as DatabaseError with the
 * extended code, and account queries keep insertion order. Results are read back through the DAO
 * and also through the fixture's raw connection.
 */
#include "core/local/database_error.h"
#include "core/local/invalid_data_error.h"
#include "core/local/tab_dao.h"
#include "store_fixture.h"

#include <sqlite3.h>

namespace zorvek::test {
namespace {

class TabDaoTest : public StoreTest {
protected:
    TabDao& tabs() { return db().tabDao(); }

    // createdAt defaults to 1 so that tests caring only about ids and accounts still meet the
    // required createdAt column.
    void insert(const QString& tabId, const QString& accountId, qint64 createdAt = 1) {
        await(tabs().insertTab({.tabId = tabId, .accountId = accountId, .createdAt = createdAt}));
    }
    // Keeps the DAO's row order, so comparing against a QStringList checks order as well as
    // membership.
    QStringList idsOf(const std::vector<Tab>& rows) {
        QStringList ids;
        for (const Tab& tab : rows)
            ids.append(tab.tabId);
        return ids;
    }
};

// Only four fields are given. The stored row reads back with viewMode "list" from the schema, and
// every field the expected Tab leaves out must match Tab's own defaults.
TEST_F(TabDaoTest, InsertWritesThePresentColumnsAndLeavesTheRestToTheSchema) {
    await(tabs().insertTab({.tabId = QStringLiteral("t1"),
                            .accountId = QStringLiteral("acc"),
                            .watchedFolder = QStringLiteral("C:\\Users\\Ann\\Pictures"),
                            .createdAt = 1700000000123}));

    const std::optional<Tab> tab = await(tabs().getTabById(QStringLiteral("t1")));
    ASSERT_TRUE(tab.has_value());
    EXPECT_EQ(*tab, (Tab{.tabId = "t1",
                         .accountId = "acc",
                         .watchedFolder = "C:\\Users\\Ann\\Pictures",
                         .createdAt = 1700000000123,
                         .viewMode = "list"}));
    // An unknown id yields an empty optional rather than an exception.
    EXPECT_FALSE(await(tabs().getTabById(QStringLiteral("t2"))).has_value());
}

// Two problems in one record, a NULL accountId and a missing createdAt, are reported together.
// They appear in this order both in the message and in fields().
TEST_F(TabDaoTest, InsertRefusesAMissingOrNullRequiredColumnBeforeWritingAnything) {
    try {
        await(tabs().insertTab({.tabId = QStringLiteral("t1"),
                                .accountId = ColumnValue<QString>::null(),
                                .viewMode = QStringLiteral("grid")}));
        ADD_FAILURE() << "the record lacks createdAt and has a NULL accountId";
    } catch (const InvalidDataError& error) {
        EXPECT_STREQ(error.what(),
                     "Invalid data for tabs: accountId must not be null, createdAt is required.");
        EXPECT_EQ(error.fields(), (QStringList{"accountId", "createdAt"}));
    }
    // The file is never created, which shows the check runs before the database is even opened.
    EXPECT_FALSE(QFileInfo::exists(file())) << "refused before any SQL, so not even opened";
}

// The second insert reuses "t1" with another account. The error carries SQLite's own message and
// extended code, and the first row keeps "acc".
TEST_F(TabDaoTest, ADuplicateTabIdFailsWithSqlitesPrimaryKeyError) {
    insert(QStringLiteral("t1"), QStringLiteral("acc"));
    try {
        insert(QStringLiteral("t1"), QStringLiteral("other"));
        ADD_FAILURE() << "tab_id is the primary key";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(error.isConstraintViolation());
        EXPECT_EQ(error.extendedCode(), SQLITE_CONSTRAINT_PRIMARYKEY);
        EXPECT_STREQ(error.what(), "UNIQUE constraint failed: tabs.tab_id");
    }
    EXPECT_EQ(await(tabs().getTabById(QStringLiteral("t1")))->accountId, "acc");
}

// t2 is there to show that the update reaches only the row whose tabId matches. Fields left out of
// the update (accountId, eventTarget, createdAt) keep their stored values.
TEST_F(TabDaoTest, UpdateWritesOnlyThePresentColumnsOfThatTab) {
    await(tabs().insertTab({.tabId = QStringLiteral("t1"),
                            .accountId = QStringLiteral("acc"),
                            .eventTarget = QStringLiteral("ev1"),
                            .watchedFolder = QStringLiteral("D:\\Shoot"),
                            .albumName = QStringLiteral("Wedding"),
                            .createdAt = 5}));
    insert(QStringLiteral("t2"), QStringLiteral("acc"));

    // Clearing the album writes "", not NULL; clearing the folder writes NULL.
    await(tabs().updateTab({.tabId = QStringLiteral("t1"),
                            .watchedFolder = ColumnValue<QString>::null(),
                            .albumName = QString(),
                            .sectionName = QString(),
                            .sectionId = QString(),
                            .viewMode = QStringLiteral("grid")}));

    EXPECT_EQ(*await(tabs().getTabById(QStringLiteral("t1"))), (Tab{.tabId = "t1",
                                                                    .accountId = "acc",
                                                                    .eventTarget = "ev1",
                                                                    .watchedFolder = std::nullopt,
                                                                    .albumName = "",
                                                                    .sectionName = "",
                                                                    .sectionId = "",
                                                                    .createdAt = 5,
                                                                    .viewMode = "grid"}));
    // In SQL, album_name = '' is never true for NULL, so a count of 1 proves t1 stored an empty
    // string.
    EXPECT_EQ(count("SELECT count(*) FROM tabs WHERE album_name = ''"), 1);
    EXPECT_EQ(await(tabs().getTabById(QStringLiteral("t2")))->viewMode, "list");
}

// Both updates are refused, so albumName stays unset; a partial write of "Lost" would show up at
// the end.
TEST_F(TabDaoTest, UpdateNeedsTheTabIdAndRefusesNullInRequiredColumns) {
    insert(QStringLiteral("t1"), QStringLiteral("acc"));
    try {
        await(tabs().updateTab({.albumName = QStringLiteral("Lost")}));
        ADD_FAILURE() << "an update without tabId has no row to write";
    } catch (const InvalidDataError& error) {
        EXPECT_EQ(error.fields(), QStringList{"tabId"});
    }
    try {
        await(tabs().updateTab({.tabId = QStringLiteral("t1"),
                                .albumName = QStringLiteral("Lost"),
                                .viewMode = ColumnValue<QString>::null()}));
        ADD_FAILURE() << "view_mode is NOT NULL";
    } catch (const InvalidDataError& error) {
        EXPECT_STREQ(error.what(), "Invalid data for tabs: viewMode must not be null.");
    }
    EXPECT_EQ(await(tabs().getTabById(QStringLiteral("t1")))->albumName, std::nullopt);
}

// Inserted as c(A,30), x(B,10), a(A,20), y(C,5), b(A,10). Account A therefore comes back as c, a,
// b, which is neither id order nor createdAt order.
TEST_F(TabDaoTest, AccountQueriesKeepInsertionOrderAndSplitAccountsApart) {
    // Ids and times out of order on purpose: only the order of insertion counts.
    insert(QStringLiteral("c"), QStringLiteral("A"), 30);
    insert(QStringLiteral("x"), QStringLiteral("B"), 10);
    insert(QStringLiteral("a"), QStringLiteral("A"), 20);
    insert(QStringLiteral("y"), QStringLiteral("C"), 5);
    insert(QStringLiteral("b"), QStringLiteral("A"), 10);

    EXPECT_EQ(idsOf(await(tabs().getTabsByAccount(QStringLiteral("A")))),
              (QStringList{"c", "a", "b"}));
    EXPECT_EQ(idsOf(await(tabs().getTabsExceptAccount(QStringLiteral("A")))),
              (QStringList{"x", "y"}));
    // Lower-case "a" matches no account even though "A" exists.
    EXPECT_TRUE(await(tabs().getTabsByAccount(QStringLiteral("a"))).empty())
        << "account ids compare exactly";

    // Removes x and y, leaving the three rows of A.
    await(tabs().deleteTabsExceptAccount(QStringLiteral("A")));
    EXPECT_EQ(idsOf(await(tabs().getTabsExceptAccount(QStringLiteral("A")))), QStringList{});
    EXPECT_EQ(count("SELECT count(*) FROM tabs"), 3);

    // deleteTab removes only "a"; c and b keep their relative order.
    await(tabs().deleteTab(QStringLiteral("a")));
    EXPECT_EQ(idsOf(await(tabs().getTabsByAccount(QStringLiteral("A")))), (QStringList{"c", "b"}));

    await(tabs().deleteTabsByAccount(QStringLiteral("A")));
    EXPECT_EQ(count("SELECT count(*) FROM tabs"), 0);
}

// The value holds single quotes and an OR clause. If it were pasted into SQL text, the account
// query would match every row and the delete would take t1 too. t1 surviving shows the value is
// bound.
TEST_F(TabDaoTest, ValuesAreBoundNeverSpliced) {
    const QString hostile = QStringLiteral("x' OR '1'='1");
    insert(QStringLiteral("t1"), QStringLiteral("acc"));
    insert(hostile, hostile);

    EXPECT_EQ(idsOf(await(tabs().getTabsByAccount(hostile))), QStringList{hostile});
    await(tabs().deleteTabsByAccount(hostile));
    EXPECT_EQ(idsOf(await(tabs().getTabsByAccount(QStringLiteral("acc")))), QStringList{"t1"});
}

} // namespace
} // namespace zorvek::test
