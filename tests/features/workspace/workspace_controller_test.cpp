/*
 * Tests WorkspaceController through WorkspaceTest from workspace_fixture.h: which account's tabs
 * it builds from the stored session and from auth changes, how adding, closing and updating tabs
 * move the active index and write the tabs table, and what a sign-out or an account switch deletes
 * from the store and the thumbnail cache. Tests call start(), read the published state with
 * built() or workspace->state(), and count rows with rows(). Calling stop() and then start() again
 * checks what a restart reads back. The (start(), built()) comma expression runs start() first and
 * then takes built().
 */
#include "features/workspace/data/models/tab_model.h"
#include "support/qt_printers.h"
#include "workspace_fixture.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>

namespace zorvek::test {
using namespace Qt::StringLiterals;
namespace {

QStringList idsOf(const WorkspaceState& state) {
    QStringList ids;
    for (const TabModel& tab : state.tabs)
        ids.append(tab.tabId);
    return ids;
}

TEST_F(WorkspaceTest, SignedOutIsTheEmptyWorkspaceAndReadsNothing) {
    const WorkspaceState& state = (start(), built());
    EXPECT_EQ(state, WorkspaceState{});
    // The store opens its file with the first statement: none ran.
    EXPECT_FALSE(QFileInfo::exists(dbFile()));
    // With nobody signed in there is no account to give a tab to.
    await(workspace->addTab());
    // addTab with nobody signed in leaves the state equal to the empty workspace.
    EXPECT_EQ(*workspace->state().value(), WorkspaceState{});
}

TEST_F(WorkspaceTest, AFirstStartCreatesOneEmptyListTabThatARestartShowsAgain) {
    repository.persistSession(userOf(QStringLiteral("acct-a")));
    const WorkspaceState first = (start(), built());
    ASSERT_EQ(first.tabs.size(), 1);
    const TabModel& tab = first.tabs.front();
    // The first tab's id must be a version 4 UUID: the third group begins with 4 and the fourth
    // with 8, 9, a or b, letters in either case.
    static const QRegularExpression uuid4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"),
        QRegularExpression::CaseInsensitiveOption);
    EXPECT_TRUE(uuid4.match(tab.tabId).hasMatch()) << tab.tabId.toStdString();
    EXPECT_EQ(tab.accountId, QStringLiteral("acct-a"));
    EXPECT_EQ(tab.viewMode, QStringLiteral("list"));
    EXPECT_EQ(tab.eventTarget, std::nullopt);
    EXPECT_EQ(tab.albumName, std::nullopt);
    EXPECT_EQ(tab.watchedFolder, std::nullopt);
    // createdAt must lie within 60 000 ms either side of now, so the tab was made by this start.
    EXPECT_LE(std::abs(tab.createdAt.msecsTo(QDateTime::currentDateTime())), 60'000);
    EXPECT_EQ(first.activeIndex, 0);

    stop();
    const WorkspaceState again = (start(), built());
    // After a restart the same tab comes back and no second tab row is written.
    EXPECT_EQ(again.tabs, first.tabs);
    EXPECT_EQ(rows("tabs"), 1);
}

TEST_F(WorkspaceTest, SigningInWithAnotherAccountPurgesTheFirstOnesRowsAndThumbnails) {
    repository.persistSession(userOf(QStringLiteral("acct-a")));
    start();
    await(workspace->addTab());
    const QStringList tabsOfA = idsOf(*workspace->state().value());
    ASSERT_EQ(tabsOfA.size(), 2);
    // Three photos on the first tab and two on the second give the 5 upload records counted next.
    QStringList photos = addPhotos(tabsOfA[0], 3);
    photos += addPhotos(tabsOfA[1], 2);
    ASSERT_EQ(rows("upload_records"), 5);

    // acct-b replaces acct-a: acct-b gets a fresh first tab, while every acct-a row and thumbnail
    // is removed.
    signIn(QStringLiteral("acct-b"));
    const WorkspaceState& state = *workspace->state().value();
    ASSERT_EQ(state.tabs.size(), 1);
    EXPECT_EQ(state.tabs.front().accountId, QStringLiteral("acct-b"));
    EXPECT_FALSE(tabsOfA.contains(state.tabs.front().tabId));
    EXPECT_EQ(rows("tabs", "account_id = 'acct-a'"), 0);
    EXPECT_EQ(rows("upload_records"), 0);
    EXPECT_EQ(rows("album_upload_records"), 0);
    EXPECT_EQ(rows("app_deleted_files"), 0);
    for (const QString& photo : photos) {
        EXPECT_FALSE(QFileInfo::exists(thumbnails->cacheFileFor(photo))) << photo.toStdString();
        // The photos themselves are the user's: untouched.
        EXPECT_TRUE(QFileInfo::exists(photo)) << photo.toStdString();
    }
}

TEST_F(WorkspaceTest, ClosingTheOnlyTabLeavesANewActiveTabAndCleansUpTheOldOne) {
    repository.persistSession(userOf(QStringLiteral("acct-a")));
    const QString only = (start(), built()).tabs.front().tabId;
    const QStringList photos = addPhotos(only, 2);
    // Handles taken before closing, so the test can check they were disposed after the tab is
    // gone.
    const auto watcher = tabs.watchers.get(only);
    const auto uploader = tabs.uploaders.get(only);

    await(workspace->closeTab(only));
    const WorkspaceState& state = *workspace->state().value();
    ASSERT_EQ(state.tabs.size(), 1);
    EXPECT_NE(state.tabs.front().tabId, only);
    EXPECT_EQ(state.activeIndex, 0);
    EXPECT_TRUE(watcher->isDisposed());
    EXPECT_TRUE(uploader->isDisposed());
    EXPECT_FALSE(tabs.watchers.contains(only));
    EXPECT_EQ(tabs.disposedTabs, QStringList{only});

    // The clean-up runs after the state was published; the thumbnails are its last step.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::none_of(photos.begin(), photos.end(), [&](const QString& photo) {
                return QFileInfo::exists(thumbnails->cacheFileFor(photo));
            });
        },
        5000));
    // Rows are counted only after the thumbnails are gone, since removing thumbnails is the
    // clean-up's last step.
    EXPECT_EQ(rows("tabs", tabIs(only)), 0);
    EXPECT_EQ(rows("upload_records"), 0);
    EXPECT_EQ(rows("album_upload_records"), 0);
    EXPECT_EQ(rows("app_deleted_files"), 0);
    // The one row left is the replacement tab.
    EXPECT_EQ(rows("tabs"), 1);
}

// The active index carries over as a number, clamped to the tabs that remain.
TEST_F(WorkspaceTest, ClosingATabKeepsTheActiveIndexAsANumber) {
    struct Case {
        qsizetype active;
        int closed;
        QList<int> remaining;
        qsizetype activeAfter;
    };
    // Tabs A, B, C sit at 0, 1, 2 and remaining lists the original indices still there: closing A
    // with 1 active keeps 1, now pointing at C; closing C while it is active clamps 2 to 1.
    const Case cases[] = {
        {.active = 1, .closed = 0, .remaining = {1, 2}, .activeAfter = 1}, // C moves under it
        {.active = 2, .closed = 2, .remaining = {0, 1}, .activeAfter = 1}, // clamped to B
        {.active = 0, .closed = 1, .remaining = {0, 2}, .activeAfter = 0},
    };
    repository.persistSession(userOf(QStringLiteral("acct-a")));
    start();
    // Each case starts from one tab and adds two, so it always works on three; the loop closes
    // back down to one at the end.
    for (const Case& c : cases) {
        await(workspace->addTab());
        await(workspace->addTab());
        const QStringList ids = idsOf(*workspace->state().value());
        ASSERT_EQ(ids.size(), 3);
        workspace->setActiveTab(c.active);
        await(workspace->closeTab(ids[c.closed]));
        QStringList expected;
        for (int index : c.remaining)
            expected.append(ids[index]);
        EXPECT_EQ(idsOf(*workspace->state().value()), expected);
        EXPECT_EQ(workspace->state().value()->activeIndex, c.activeAfter);
        // Back to one tab for the next case.
        for (const QString& id : idsOf(*workspace->state().value()).mid(1))
            await(workspace->closeTab(id));
    }
}

TEST_F(WorkspaceTest, AddTabAppendsAFourthTabAndMakesItActive) {
    repository.persistSession(userOf(QStringLiteral("acct-a")));
    start();
    await(workspace->addTab());
    await(workspace->addTab());
    const QStringList before = idsOf(*workspace->state().value());
    await(workspace->addTab());
    const WorkspaceState state = *workspace->state().value();
    ASSERT_EQ(state.tabs.size(), 4);
    // The first three ids keep their order and the new tab is appended at index 3.
    EXPECT_EQ(idsOf(state).mid(0, 3), before);
    EXPECT_EQ(state.activeIndex, 3);
    // The store keeps them in the same order for the next start.
    stop();
    EXPECT_EQ(idsOf((start(), built())), idsOf(state));
}

TEST_F(WorkspaceTest, TheUpdatesWriteTheRowAndPatchTheTab) {
    repository.persistSession(userOf(QStringLiteral("acct-a")));
    const QString id = (start(), built()).tabs.front().tabId;
    await(workspace->updateTabAlbum(id, QStringLiteral("Wedding"), QStringLiteral("s-1"),
                                    QStringLiteral("Ceremony")));
    await(workspace->updateTabEventTarget(id, QStringLiteral("event-7")));
    await(workspace->updateTabViewMode(id, QStringLiteral("grid")));
    TabModel tab = workspace->state().value()->tabs.front();
    EXPECT_EQ(tab.albumName, QStringLiteral("Wedding"));
    EXPECT_EQ(tab.sectionId, QStringLiteral("s-1"));
    EXPECT_EQ(tab.sectionName, QStringLiteral("Ceremony"));
    EXPECT_EQ(tab.eventTarget, QStringLiteral("event-7"));
    EXPECT_EQ(tab.mode(), ViewMode::grid);

    // Clearing the album leaves "" in the state and in the store, not absent values.
    await(workspace->updateTabAlbum(id, {}, {}, {}));
    await(workspace->updateTabEventTarget(id, {}));
    tab = workspace->state().value()->tabs.front();
    EXPECT_EQ(tab.albumName, QString());
    EXPECT_EQ(tab.sectionId, QString());
    EXPECT_EQ(tab.sectionName, QString());
    EXPECT_EQ(tab.eventTarget, QString());
    // All four cleared columns hold empty text rather than NULL, and view_mode stays grid.
    EXPECT_EQ(rows("tabs", "album_name = '' AND section_id = '' AND section_name = '' AND "
                           "event_target = '' AND view_mode = 'grid'"),
              1);
    stop();
    // A restart reads back the same tab, empty strings included.
    EXPECT_EQ((start(), built()).tabs.front(), tab);
}

TEST_F(WorkspaceTest, AnUpdateOfAClosedTabChangesNoState) {
    repository.persistSession(userOf(QStringLiteral("acct-a")));
    start();
    await(workspace->addTab());
    const QString closed = idsOf(*workspace->state().value()).back();
    await(workspace->closeTab(closed));
    const WorkspaceState before = *workspace->state().value();
    // The spy is made after the close, so it counts only signals caused by the update.
    QSignalSpy changes(workspace.get(), &WorkspaceController::stateChanged);
    await(workspace->updateTabViewMode(closed, QStringLiteral("grid")));
    EXPECT_EQ(*workspace->state().value(), before);
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(WorkspaceTest, ARefreshedRecordOfTheSameUserKeepsTheWorkspaceAsItIs) {
    repository.persistSession(userOf(QStringLiteral("acct-a")));
    start();
    await(workspace->addTab());
    await(workspace->addTab());
    workspace->setActiveTab(1);
    const WorkspaceState before = *workspace->state().value();

    // A token refresh, or the profile read that follows a sign-in, replaces the auth state.
    QSignalSpy changes(workspace.get(), &WorkspaceController::stateChanged);
    // Same account with a different second value to userOf: the workspace must not rebuild,
    // publish a change or dispose any tab.
    auth->updateUser(userOf(QStringLiteral("acct-a"), QStringLiteral("id-2")));
    EXPECT_TRUE(workspace->state().hasData());
    EXPECT_EQ(built(), before);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(tabs.disposedTabs.isEmpty());

    // A tab being added when the refreshed record lands is added and shown all the same.
    auto adding = workspace->addTab();
    auth->updateUser(userOf(QStringLiteral("acct-a"), QStringLiteral("id-3")));
    await(std::move(adding));
    const WorkspaceState& after = built();
    // The three tabs from before plus the new one, which becomes active at index 3.
    ASSERT_EQ(after.tabs.size(), 4);
    EXPECT_EQ(after.tabs.mid(0, 3), before.tabs);
    EXPECT_EQ(after.activeIndex, 3);
}

TEST_F(WorkspaceTest, AuthChangesDuringABuildEndInOneBuildForTheLastAccount) {
    start();
    // Three replacements in a row: only the last account's workspace is published, and its
    // first tab is created once.
    auth->updateUser(userOf(QStringLiteral("acct-a")));
    auth->updateUser(userOf(QStringLiteral("acct-b")));
    auth->updateUser(userOf(QStringLiteral("acct-b"), QStringLiteral("id-2")));
    const WorkspaceState& state = built();
    ASSERT_EQ(state.tabs.size(), 1);
    EXPECT_EQ(state.tabs.front().accountId, QStringLiteral("acct-b"));
    // A single tabs row: no row is left for acct-a, and acct-b's first tab was written once.
    EXPECT_EQ(rows("tabs"), 1);
}

TEST_F(WorkspaceTest, SignOutDisposesTheTabControllersAndDeletesEveryTabOfTheAccount) {
    repository.persistSession(userOf(QStringLiteral("acct-a")));
    start();
    await(workspace->addTab());
    const QStringList ids = idsOf(*workspace->state().value());
    const QStringList photos = addPhotos(ids[0], 2) + addPhotos(ids[1], 1);
    const auto watcher = tabs.watchers.get(ids[0]);
    const auto uploader = tabs.uploaders.get(ids[1]);

    await(auth->signOut());
    EXPECT_EQ(auth->accountId(), QString());
    // Sign-out also clears the persisted session, so nothing would be restored on the next start.
    EXPECT_EQ(repository.restoreSession(), std::nullopt);
    EXPECT_EQ(built(), WorkspaceState{});
    EXPECT_TRUE(watcher->isDisposed());
    EXPECT_TRUE(uploader->isDisposed());
    // Both registries are empty, not only for the two tabs checked above.
    EXPECT_EQ(tabs.watchers.size() + tabs.uploaders.size(), 0);
    for (const char* table :
         {"tabs", "upload_records", "album_upload_records", "app_deleted_files"})
        EXPECT_EQ(rows(table), 0) << table;
    for (const QString& photo : photos)
        EXPECT_FALSE(QFileInfo::exists(thumbnails->cacheFileFor(photo)));
}

TEST_F(WorkspaceTest, OperationsDoNothingWhileTheStateHasNoValue) {
    repository.persistSession(userOf(QStringLiteral("acct-a")));
    start();
    // Switching to acct-b puts the state back into loading, and the operations below are called
    // while it still is.
    auth->updateUser(userOf(QStringLiteral("acct-b")));
    ASSERT_TRUE(workspace->state().isLoading());
    workspace->setActiveTab(4);
    await(workspace->addTab());
    await(workspace->clearAllTabs());
    EXPECT_TRUE(workspace->state().isLoading());
    // None of the operations took effect: acct-b ends with its single first tab at index 0, and
    // there is one tabs row.
    EXPECT_EQ(built().tabs.size(), 1);
    EXPECT_EQ(built().activeIndex, 0);
    EXPECT_EQ(rows("tabs"), 1);
}

TEST(TabModelTest, CopyWithKeepsWhatIsNotGivenAndViewModeTextReadsGridOrList) {
    const TabModel tab{.tabId = QStringLiteral("t"),
                       .accountId = QStringLiteral("a"),
                       .eventTarget = QStringLiteral("e"),
                       .albumName = QStringLiteral("Album")};
    // sectionName given as an empty QString counts as set, unlike sectionId, which was never given
    // and stays nullopt.
    const TabModel changed = tab.copyWith({.sectionName = QString(), .viewMode = u"grid"_s});
    EXPECT_EQ(changed.eventTarget, QStringLiteral("e"));
    EXPECT_EQ(changed.albumName, QStringLiteral("Album"));
    EXPECT_EQ(changed.sectionName, QString());
    EXPECT_EQ(changed.sectionId, std::nullopt);
    EXPECT_EQ(changed.mode(), ViewMode::grid);
    // Here only the exact text "grid" reads as grid: "Grid", empty text and unknown text all fall
    // back to list.
    for (const char* text : {"list", "Grid", "", "tiles"})
        EXPECT_EQ(viewModeFromText(QString::fromLatin1(text)), ViewMode::list) << text;
}

} // namespace
} // namespace zorvek::test
