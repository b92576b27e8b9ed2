/*
 * Tests the watcher controller's folder handling end to end against fakes from the watcher
 * fixture. It covers choosing a folder, importing its photos, queueing them on start, reacting to
 * watch events, failing to list a folder, losing the watch stream, and stopping or clearing. The
 * fixture supplies scripted dialogs, a recording upload queue, a fake watch source whose
 * subscriptions can be driven by hand, and a database checked by row counts. Each test opens a
 * controller for a stored tab, awaits its actions and reads its state through valueOf.
 */
#include "features/watcher/data/folder_listing.h"
#include "file_access_override.h"
#include "support/log_lines.h"
#include "watcher_fixture.h"

#include <QDir>

namespace zorvek::test {
namespace {

using namespace Qt::StringLiterals;

// Linear search of the state's file list by exact path. It returns nullptr when the path is
// absent, so callers dereference it only once the file is known to be there.
const DetectedFile* find(const WatcherState& state, const QString& path) {
    for (const DetectedFile& file : state.files)
        if (file.path == path)
            return &file;
    return nullptr;
}

class FolderWatchingTest : public WatcherTest {
protected:
    // Reads the tab row back from the database, so the test checks what was persisted rather than
    // the controller's in-memory state.
    std::optional<QString> storedFolder() {
        const std::optional<Tab> row = await(database->tabDao().getTabById(tabId));
        return row ? row->watchedFolder : std::nullopt;
    }
    // Pushes an event through the only live subscription's handler, as if the watcher had reported
    // it. Asserting exactly one live subscription keeps events from going to a cancelled one.
    void deliver(const WatchEvent& event) {
        ASSERT_EQ(watchSource.live().size(), 1U);
        watchSource.live().front()->handlers.onEvent(event);
    }
};

TEST_F(FolderWatchingTest, ChoosingAFolderImportsItsPhotosAndStartingQueuesThemOldestFirst) {
    // The tab is stored without a folder, so the folder comes from the dialog.
    storeTab(album);
    const QString shoot = folder(u"shoot"_s);
    for (const QString& name : {u"shoot/a.jpg"_s, u"shoot/b.PNG"_s, u"shoot/c.jpeg"_s,
                                u"shoot/notes.txt"_s, u"shoot/sub/deeper.jpg"_s})
        writeFile(name);
    WatcherController& watcher = open();
    dialogs.folder = shoot;

    await(watcher.selectFolder());
    EXPECT_EQ(dialogs.titles, QStringList({u"Select Watch Folder"_s}));
    const WatcherState chosen = valueOf(watcher);
    EXPECT_EQ(chosen.watchedFolder, shoot);
    EXPECT_EQ(storedFolder(), shoot);
    QStringList names;
    for (const DetectedFile& file : chosen.files)
        names.append(file.fileName);
    names.sort();
    // Only the three photos directly in shoot are imported. The text file and sub/deeper.jpg are
    // not.
    EXPECT_EQ(names, QStringList({u"a.jpg"_s, u"b.PNG"_s, u"c.jpeg"_s}))
        << "subfolders are not entered";
    EXPECT_EQ(rows("album_upload_records"), 3);
    // Choosing a folder fills the album records but queues nothing and opens no watch until the
    // tab is started.
    EXPECT_TRUE(queue.enqueued.isEmpty());
    EXPECT_TRUE(watchSource.watches.empty()) << "a stopped tab follows no folder";

    const QStringList listed = pathsOf(chosen);
    await(watcher.startWatching());
    // Starting enqueues in the reverse of the state's file order, which the test name calls oldest
    // first.
    EXPECT_EQ(queue.enqueued, QStringList({listed[2], listed[1], listed[0]}));
    EXPECT_TRUE(valueOf(watcher).isWatching);
    EXPECT_EQ(watchSource.folders(), QStringList({shoot}));
    EXPECT_EQ(valueOf(watcher).files.size(), 3);

    // Another folder while started: the old one is let go, the new one followed and imported.
    const QString other = folder(u"other"_s);
    const QString otherPhoto = writeFile(u"other/x.jpg"_s);
    dialogs.folder = other;
    // Choosing another folder while started replaces the live subscription and queues the new
    // folder's photo straight away.
    await(watcher.selectFolder());
    ASSERT_EQ(watchSource.live().size(), 1U);
    EXPECT_EQ(watchSource.live().front()->folder, other);
    EXPECT_EQ(queue.enqueued.back(), otherPhoto) << "queued at once while started";

    dialogs.folder.reset(); // cancelled
    // A cancelled dialog answers nullopt and leaves the current folder unchanged.
    await(watcher.selectFolder());
    EXPECT_EQ(valueOf(watcher).watchedFolder, other);
}

TEST_F(FolderWatchingTest, WatchEventsAddAndDropPhotosWhileTheTabIsStarted) {
    const QString shoot = folder(u"shoot"_s);
    // The tab is stored already pointing at shoot, so starting subscribes at once.
    storeTab(album, shoot);
    WatcherController& watcher = open();
    await(watcher.startWatching());

    const QString arrived = writeFile(u"shoot/new.jpg"_s);
    // Events are handled asynchronously, so the test waits for the queue to change instead of
    // checking immediately.
    deliver({WatchEventKind::added, arrived});
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue.enqueued.contains(arrived); }, 5000));
    EXPECT_EQ(valueOf(watcher).files.front().path, arrived);
    EXPECT_EQ(valueOf(watcher).files.front().fileName, u"new.jpg"_s);
    EXPECT_EQ(rows("album_upload_records", pathIs(arrived)), 1);

    // A second save of the photo, a second report of it, and a file that is not a photo.
    deliver({WatchEventKind::modified, arrived});
    deliver({WatchEventKind::added, arrived});
    deliver({WatchEventKind::added, writeFile(u"shoot/notes.txt"_s)});
    QTest::qWait(100);
    // After a modified event, a repeated added event and a non-photo file, a short settle must
    // still leave only the one path.
    EXPECT_EQ(pathsOf(valueOf(watcher)), QStringList({arrived}));

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return find(valueOf(watcher), arrived)->thumbnailPath.has_value(); }, 10000));
    const QString thumbnail = *find(valueOf(watcher), arrived)->thumbnailPath;
    // The file is deleted before the removed event is delivered, the order in which a watcher
    // would see it.
    QFile::remove(arrived);
    deliver({WatchEventKind::removed, arrived});
    ASSERT_TRUE(QTest::qWaitFor([&] { return valueOf(watcher).files.isEmpty(); }, 5000));
    EXPECT_EQ(rows("upload_records", pathIs(arrived)), 0);
    EXPECT_EQ(rows("album_upload_records", pathIs(arrived)), 0);
    // Removal reported by the watcher clears the upload and album records but records nothing in
    // app_deleted_files. The same path can therefore be imported again below.
    EXPECT_EQ(rows("app_deleted_files"), 0) << "a deleted file may come back";
    EXPECT_FALSE(QFileInfo::exists(thumbnail));

    writeFile(u"shoot/new.jpg"_s);
    deliver({WatchEventKind::added, arrived});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !valueOf(watcher).files.isEmpty(); }, 5000));
    EXPECT_EQ(rows("upload_records", pathIs(arrived)), 1);
}

TEST_F(FolderWatchingTest, AFolderThatCannotBeListedShowsWhyAndLeavesTheTabStopped) {
    struct Case {
        const char* what;
        bool denied;
        QString message;
        QString logPrefix;
    };
    // Two listing failures: a folder that does not exist, and one with every permission removed.
    // Each has its own user message and log prefix.
    const Case cases[] = {
        {"gone", false, WatcherController::scanFailedMessage, u"scan folder failed: "_s},
        {"locked", true, WatcherController::accessDeniedMessage, u"scan folder access denied: "_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString tab = QString::fromLatin1(c.what);
        // For gone the path is never created. For locked it is created with a photo and then made
        // unreadable.
        QString path = QDir(photoRoot()).filePath(tab);
        if (c.denied) {
            path = folder(tab);
            writeFile(tab + u"/a.jpg"_s);
            QFile::setPermissions(path, QFileDevice::Permissions{});
        }
        storeTab(album, QDir::toNativeSeparators(path), tab);
        WatcherController& watcher = open(tab);
        // Clearing the queue after this drop means any later entry could only come from the failed
        // start.
        await(watcher.addDroppedFiles({writeFile(tab + u"-waiting.jpg"_s)}));
        queue.enqueued.clear();
        LogLines log(u"WatcherController"_s);
        {
            // Only inside this scope is the permission override dropped, so even root cannot read
            // the locked folder. If the folder still lists, denial cannot be tested here and the
            // case is skipped after access is restored.
            WithoutFileAccessOverride asAnOrdinaryUser;
            if (c.denied && FolderListing::of(path).ok()) {
                QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner);
                GTEST_SKIP() << "this process reads folders whatever their permissions";
            }
            await(watcher.startWatching());
        }
        EXPECT_EQ(valueOf(watcher).error, c.message);
        EXPECT_FALSE(valueOf(watcher).isWatching);
        EXPECT_TRUE(queue.enqueued.isEmpty());
        EXPECT_EQ(watchSource.live().size(), 0U);
        // Exactly one log line carries the case's prefix, and it names the path.
        ASSERT_EQ(log.startingWith(c.logPrefix).size(), 1) << log.lines().join(u'\n').toStdString();
        EXPECT_TRUE(log.startingWith(c.logPrefix).front().contains(path));
        // Permissions are restored so the folder can be used again below and the temporary root
        // can be removed.
        if (c.denied)
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner);

        // Once the folder is there again, starting scans it, starts and clears the message.
        QDir().mkpath(path);
        // Once the folder can be read, starting clears the error and starts the tab.
        await(watcher.startWatching());
        EXPECT_EQ(valueOf(watcher).error, std::nullopt);
        EXPECT_TRUE(valueOf(watcher).isWatching);
        // Disposed so the next case begins with no live subscription left over from this one.
        watcher.dispose();
    }
}

TEST_F(FolderWatchingTest, ALostConnectionStopsTheTabUntilItIsStartedAgain) {
    const QString shoot = folder(u"shoot"_s);
    storeTab(album, shoot);
    WatcherController& watcher = open();
    await(watcher.startWatching());
    ASSERT_EQ(watchSource.live().size(), 1U);
    LogLines log(u"WatcherController"_s);

    // A stream error stops the tab and shows the lost-connection message. The broken subscription
    // stays live until a restart replaces it.
    watchSource.live().front()->handlers.onError(u"event queue overflowed"_s);
    EXPECT_EQ(valueOf(watcher).error, WatcherController::lostConnectionMessage);
    EXPECT_FALSE(valueOf(watcher).isWatching);
    EXPECT_TRUE(log.contains(u"directory watcher stream error: event queue overflowed"_s));
    EXPECT_EQ(watchSource.live().size(), 1U) << "kept until it is replaced or cancelled";

    await(watcher.startWatching());
    EXPECT_EQ(valueOf(watcher).error, std::nullopt);
    EXPECT_TRUE(valueOf(watcher).isWatching);
    // The restart opened a second subscription and cancelled the first.
    ASSERT_EQ(watchSource.watches.size(), 2U);
    EXPECT_TRUE(watchSource.watches.front()->cancelled);
    EXPECT_FALSE(watchSource.watches.back()->cancelled);

    // The replaced subscription's late reports are not this tab's any more.
    watchSource.watches.front()->handlers.onError(u"late"_s);
    // Reports arriving on the cancelled subscription must change nothing: the tab stays started
    // and no file is added.
    watchSource.watches.front()->handlers.onEvent(
        {WatchEventKind::added, writeFile(u"shoot/late.jpg"_s)});
    QTest::qWait(50);
    EXPECT_TRUE(valueOf(watcher).isWatching);
    EXPECT_TRUE(valueOf(watcher).files.isEmpty());
}

TEST_F(FolderWatchingTest, StoppingAndClearingTheFolderEndTheSubscription) {
    const QString shoot = folder(u"shoot"_s);
    storeTab(album, shoot);
    WatcherController& watcher = open();
    await(watcher.startWatching());
    await(watcher.stopWatching());
    EXPECT_TRUE(watchSource.live().empty());
    EXPECT_FALSE(valueOf(watcher).isWatching);
    // After stopping, an event on the last subscription is ignored.
    watchSource.watches.back()->handlers.onEvent(
        {WatchEventKind::added, writeFile(u"shoot/a.jpg"_s)});
    QTest::qWait(50);
    EXPECT_TRUE(valueOf(watcher).files.isEmpty());

    await(watcher.startWatching());
    ASSERT_EQ(watchSource.live().size(), 1U);
    // Clearing the folder ends the subscription and removes the stored folder but leaves the tab
    // started, so dropped files still go straight to the queue.
    await(watcher.clearWatchedFolder());
    EXPECT_TRUE(watchSource.live().empty());
    EXPECT_EQ(valueOf(watcher).watchedFolder, std::nullopt);
    EXPECT_EQ(storedFolder(), std::nullopt);
    EXPECT_TRUE(valueOf(watcher).isWatching) << "the tab still counts as started";
    const QString dropped = writeFile(u"dropped.jpg"_s);
    await(watcher.addDroppedFiles({dropped}));
    EXPECT_EQ(queue.enqueued.back(), dropped);

    // Closing the tab cancels a live subscription too.
    dialogs.folder = shoot;
    await(watcher.selectFolder());
    ASSERT_EQ(watchSource.live().size(), 1U);
    // dispose cancels the live subscription, and the short wait lets that cancellation run.
    watcher.dispose();
    QTest::qWait(10);
    EXPECT_TRUE(watchSource.live().empty());
}

} // namespace
} // namespace zorvek::test
