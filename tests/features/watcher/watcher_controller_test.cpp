/*
 * Tests WatcherController through the WatcherTest fixture, which supplies a database, a recording
 * upload queue, fake file dialogs, a fake watch source, a thumbnail service and a chunked import
 * runner. The tests cover restoring stored photos newest first with per-album status, importing
 * dropped folders in chunks of 200, and stopping an import by a later drop or by dispose. They
 * also cover removal that survives a restart but yields to the file dialog, queueing when the tab
 * starts, album switches, batching of thumbnail updates, and operations issued while the restore
 * is still loading. Most tests store a tab, open the controller and await its tasks. They then
 * compare the published state, table row counts and what the queue recorded.
 */
#include "core/async/completer.h"
#include "core/local/record_status.h"
#include "features/watcher/data/folder_image_search.h"
#include "support/log_lines.h"
#include "watcher_fixture.h"

#include <QSignalSpy>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace zorvek::test {
namespace {

using namespace Qt::StringLiterals;

// Takes the list by value, so the caller's list is left unchanged; used to compare against a state
// that lists the newest first.
QStringList reversed(QStringList list) {
    std::reverse(list.begin(), list.end());
    return list;
}

// Counts the paths that begin with the folder's text, to tell how many photos of one dropped
// folder were imported.
qsizetype countUnder(const QStringList& paths, const QString& folder) {
    return std::count_if(paths.cbegin(), paths.cend(),
                         [&](const QString& path) { return path.startsWith(folder); });
}

// Exact-path linear search; returns a pointer into state.files that is valid only while that state
// lives, or null when the photo is absent.
const DetectedFile* photoIn(const WatcherState& state, const QString& path) {
    for (const DetectedFile& file : state.files)
        if (file.path == path)
            return &file;
    return nullptr;
}

// Each distinct length of the list, in the order the controller published it.
class ListLengths {
public:
    // Records -1 while the state holds no value, and appends a length only when it differs from
    // the last one, so repeated publications of the same list count once.
    explicit ListLengths(WatcherController& watcher) {
        // m_context is the connection's context, so the connection is dropped when this object is
        // destroyed and the lambda never runs with a dangling this.
        QObject::connect(&watcher, &WatcherController::stateChanged, &m_context, [&watcher, this] {
            const qsizetype length =
                watcher.state().value() ? watcher.state().value()->files.size() : -1;
            if (lengths.isEmpty() || lengths.back() != length)
                lengths.append(length);
        });
    }
    QList<qsizetype> lengths;

private:
    QObject m_context;
};

// Coroutine that finishes only when gate is completed; used as a chunk body that holds the import
// runner's turn.
Task<void> waitFor(Completer<void> gate) {
    co_await gate.wait();
}

// 450 photos spread over nested folders (some with upper-case extensions) and 10 other files.
class DropTest : public WatcherTest {
protected:
    // Spreads photos over three levels by i % 3 (root, day1, day2/raw) and picks the extension:
    // every 50th is an upper-case JPG, otherwise every 7th is png, and the rest are jpg. For
    // example, i=0 gives IMG_0000.JPG at the root and i=7 gives day1/IMG_0007.png.
    QString shootOf(const QString& name, int photos) {
        const QString root = folder(name);
        for (int i = 0; i < photos; ++i) {
            const QString sub = i % 3 == 0 ? u""_s : i % 3 == 1 ? u"day1/"_s : u"day2/raw/"_s;
            const QString extension = i % 50 == 0 ? u"JPG"_s : i % 7 == 0 ? u"png"_s : u"jpg"_s;
            writeFile(u"%1/%2IMG_%3.%4"_s.arg(name, sub).arg(i, 4, 10, QChar(u'0')).arg(extension),
                      "photo " + QByteArray::number(i));
        }
        return root;
    }
    // Ten files the search must skip: other image types, text, a hidden file, a name ending in
    // .jpg.txt and a raw file.
    void addOthers(const QString& name) {
        for (const QString& other :
             {u"notes.txt"_s, u"a.gif"_s, u"b.heic"_s, u"c.tiff"_s, u"README"_s, u"day1/list.csv"_s,
              u"day1/x.jpg.txt"_s, u"day2/raw/y.cr2"_s, u"day2/.hidden"_s, u"day2/z.webp"_s})
            writeFile(name + u"/"_s + other, "not a photo");
    }
};

TEST_F(WatcherTest, RestoresStoredPhotosInChunksNewestFirstWithTheStatusOfTheTabsAlbum) {
    storeTab(album, u"/shoot"_s);
    // Detection times count up from base, so photo i is detected at base + i and p1199 is the
    // newest.
    const qint64 base = 1'700'000'000'000;
    std::vector<UploadRecordsCompanion> records;
    for (int i = 0; i < 1200; ++i) {
        const QString path = u"/shoot/p%1.jpg"_s.arg(i, 4, 10, QChar(u'0'));
        records.push_back({.filePath = path,
                           .tabId = tabId,
                           .fileName = path.mid(7),
                           .status = RecordStatus::pending,
                           .detectedAt = base + i});
    }
    await(database->uploadRecordDao().upsertRecords(std::move(records)));
    std::vector<AlbumUploadRecordsCompanion> outcomes;
    // p0000 to p0003 get the album outcomes uploading, success, failed and pending, in that order.
    const QString stored[] = {u"uploading"_s, u"success"_s, u"failed"_s, u"pending"_s};
    for (int i = 0; i < 4; ++i)
        outcomes.push_back({.filePath = u"/shoot/p000%1.jpg"_s.arg(i),
                            .tabId = tabId,
                            .eventTarget = album,
                            .status = stored[i]});
    // The same photo's outcome in another album does not count.
    outcomes.push_back({.filePath = u"/shoot/p0004.jpg"_s,
                        .tabId = tabId,
                        .eventTarget = u"album-2"_s,
                        .status = RecordStatus::success});
    await(database->albumUploadRecordDao().ensurePendingBatch(std::move(outcomes)));
    LogLines log(u"WatcherController"_s);

    WatcherController& watcher = open();

    const WatcherState state = valueOf(watcher);
    ASSERT_EQ(state.files.size(), 1200);
    for (qsizetype i = 0; i < state.files.size(); ++i)
        ASSERT_EQ(state.files[i].detectedAt.toMSecsSinceEpoch(), base + 1199 - i) << i;
    EXPECT_EQ(state.files.front().path, u"/shoot/p1199.jpg"_s);
    EXPECT_EQ(state.files.front().fileName, u"p1199.jpg"_s);
    EXPECT_EQ(state.watchedFolder, u"/shoot"_s);
    EXPECT_FALSE(state.isWatching) << "a restored tab is never started";
    EXPECT_EQ(state.error, std::nullopt);
    EXPECT_TRUE(log.contains(u"restored 1200 photo(s) of tab tab-1 in 3 chunk(s)"_s));

    // Returns (uploading, -1) as a marker for a photo missing from the state, a pair no restored
    // photo has.
    const auto statusOf = [&](int i) {
        const DetectedFile* file = photoIn(state, u"/shoot/p%1.jpg"_s.arg(i, 4, 10, QChar(u'0')));
        return file ? std::pair(file->status, file->uploadProgress)
                    : std::pair(FileStatus::uploading, -1.0);
    };
    EXPECT_EQ(statusOf(0), std::pair(FileStatus::pending, 0.0)) << "interrupted: uploaded again";
    // A success outcome maps to done with full progress; p0004's success belongs to album-2, so
    // p0004 stays pending.
    EXPECT_EQ(statusOf(1), std::pair(FileStatus::done, 1.0));
    EXPECT_EQ(statusOf(2), std::pair(FileStatus::failed, 0.0));
    EXPECT_EQ(statusOf(3), std::pair(FileStatus::pending, 0.0));
    EXPECT_EQ(statusOf(4), std::pair(FileStatus::pending, 0.0));
    // Only the failed photo goes to the queue's restore list, and nothing is enqueued because the
    // tab is not started.
    ASSERT_EQ(queue.restored.size(), 1);
    EXPECT_EQ(queue.restored.front(),
              QList<DetectedFile>({*photoIn(state, u"/shoot/p0002.jpg"_s)}));
    EXPECT_TRUE(queue.enqueued.isEmpty());
}

TEST_F(WatcherTest, ATabWithoutAnAlbumShowsEverythingPendingAndCreatesNoPerAlbumRecords) {
    storeTab(std::nullopt);
    UploadRecordsCompanion record{.filePath = u"/old.jpg"_s,
                                  .tabId = tabId,
                                  .fileName = u"old.jpg"_s,
                                  .status = RecordStatus::pending};
    await(database->uploadRecordDao().upsertRecord(std::move(record)));
    // A success outcome exists for the fixture's album, but this tab has no album, so the photo is
    // shown as pending.
    await(database->albumUploadRecordDao().ensurePendingBatch({{.filePath = u"/old.jpg"_s,
                                                                .tabId = tabId,
                                                                .eventTarget = album,
                                                                .status = RecordStatus::success}}));
    WatcherController& watcher = open();
    ASSERT_EQ(valueOf(watcher).files.size(), 1);
    EXPECT_EQ(valueOf(watcher).files.front().status, FileStatus::pending);
    EXPECT_LE(
        std::abs(valueOf(watcher).files.front().detectedAt.secsTo(QDateTime::currentDateTime())),
        60)
        << "a record without a detection time is dated when it is restored";

    await(watcher.startWatching());
    await(watcher.addDroppedFiles({writeFile(u"new.jpg"_s)}));
    EXPECT_EQ(valueOf(watcher).files.size(), 2);
    EXPECT_EQ(rows("upload_records"), 2);
    // The new drop adds an upload record but no per-album record, because the tab has no album.
    EXPECT_EQ(rows("album_upload_records"), 1);
    EXPECT_EQ(queue.enqueued, QStringList({u"/old.jpg"_s})) << "only the start queued";
}

TEST_F(DropTest, ADroppedFolderIsImportedInChunksOfTwoHundredAndOnlyOnce) {
    storeTab(album);
    const QString shoot = shootOf(u"shoot"_s, 450);
    addOthers(u"shoot"_s);
    const QString loose = writeFile(u"loose.JPEG"_s);
    WatcherController& watcher = open();
    ListLengths published(watcher);

    // skip.gif is ignored, the folder is expanded by the search, and loose.JPEG is kept despite
    // its upper-case extension.
    await(watcher.addDroppedFiles({shoot, writeFile(u"skip.gif"_s), loose}));

    // 451 photos in chunks of 200: the list is published at 200, 400 and then 451, once per chunk.
    EXPECT_EQ(published.lengths, QList<qsizetype>({200, 400, 451}));
    const WatcherState state = valueOf(watcher);
    // The dropped files first, then what the folder search found; each chunk goes on top.
    const QStringList candidates = QStringList{loose} + _scanFoldersForImages({shoot});
    // Each chunk goes on top in reverse order, so the whole list is the candidates reversed; the
    // loose file, which is the first candidate, ends up last.
    EXPECT_EQ(pathsOf(state), reversed(candidates));
    EXPECT_EQ(countUnder(pathsOf(state), shoot), 450);
    for (const DetectedFile& file : state.files) {
        EXPECT_EQ(file.fileName, QFileInfo(file.path).fileName());
        EXPECT_EQ(file.status, FileStatus::pending);
    }
    EXPECT_EQ(rows("upload_records"), 451);
    // Every import writes a pending per-album record for the tab's album, but nothing is queued.
    EXPECT_EQ(rows("album_upload_records", "status = 'pending'"), 451);
    EXPECT_TRUE(queue.enqueued.isEmpty()) << "the tab is not started";

    // Dropping the same files again adds nothing: the length and the row count stay at 451.
    await(watcher.addDroppedFiles({shoot, loose}));
    EXPECT_EQ(published.lengths.back(), 451);
    EXPECT_EQ(rows("upload_records"), 451);
}

TEST_F(DropTest, ASecondDropStopsTheFirstAfterItsCurrentChunk) {
    storeTab(album);
    const QString first = shootOf(u"first"_s, 450);
    const QString second = shootOf(u"second"_s, 250);
    WatcherController& watcher = open();
    Task<void> secondDrop;
    bool dropped = false;
    QObject context;
    // When the first chunk of 200 is published, the second drop starts from inside the state
    // signal; the first drop stops once its current chunk is done.
    QObject::connect(&watcher, &WatcherController::stateChanged, &context, [&] {
        if (!dropped && valueOf(watcher).files.size() >= 200) {
            dropped = true;
            secondDrop = watcher.addDroppedFiles({second});
        }
    });

    await(watcher.addDroppedFiles({first}));
    ASSERT_TRUE(secondDrop.isValid());
    await(std::move(secondDrop));

    const QStringList paths = pathsOf(valueOf(watcher));
    // Only the first drop's first chunk stays, while the second drop imports all 250 of its
    // photos, for 450 rows in total.
    EXPECT_EQ(countUnder(paths, first), 200);
    EXPECT_EQ(countUnder(paths, second), 250);
    EXPECT_EQ(rows("upload_records"), 450);
}

TEST_F(DropTest, DisposingTheTabStopsItsDropAndDropsItsQueuedChunk) {
    storeTab(album);
    const QString shoot = shootOf(u"shoot"_s, 450);
    WatcherController& watcher = open();
    QObject context;
    // Disposes from inside the signal that publishes the first chunk.
    QObject::connect(&watcher, &WatcherController::stateChanged, &context, [&] {
        if (valueOf(watcher).files.size() >= 200)
            watcher.dispose();
    });
    await(watcher.addDroppedFiles({shoot}));
    // Waits long enough for a second chunk, if one ran, to publish or write.
    QTest::qWait(100);
    EXPECT_EQ(valueOf(watcher).files.size(), 200);
    // The chunk's upload and per-album records are one transaction, written before the tab
    // closed; the next chunk writes nothing.
    EXPECT_EQ(rows("upload_records"), 200);
    EXPECT_EQ(rows("album_upload_records"), 200);

    // Another tab's chunk runs while this tab's first chunk waits its turn.
    storeTab(album, std::nullopt, u"tab-2"_s);
    WatcherController& other = open(u"tab-2"_s);
    Completer<void> gate;
    // A chunk for a third tab holds the import runner until the gate is completed, so tab-2's
    // chunk is queued behind it.
    Task<void> blocker = imports.runChunk(u"tab-3"_s, [gate] { return waitFor(gate); });
    Task<void> drop = other.addDroppedFiles({writeFile(u"a.jpg"_s), writeFile(u"b.jpg"_s)});
    // Disposing while tab-2's chunk is still queued makes the drop task end without writing
    // anything.
    other.dispose();
    await(std::move(drop));
    // The gate is released only after the drop has finished, which shows the drop did not wait for
    // its queued chunk to run.
    gate.complete();
    await(std::move(blocker));
    EXPECT_EQ(rows("upload_records", "tab_id = 'tab-2'"), 0);
    EXPECT_TRUE(valueOf(other).files.isEmpty());
}

TEST_F(WatcherTest, RemovedPhotosStayOutOfDropsAndWatchEventsButTheFileDialogBringsThemBack) {
    const QString shoot = folder(u"shoot"_s);
    storeTab(album, shoot);
    const QString kept = writeFile(u"shoot/kept.jpg"_s);
    const QString gone = writeFile(u"shoot/gone.jpg"_s);
    WatcherController& watcher = open();
    await(watcher.addDroppedFiles({kept, gone}));
    // Waits for gone's thumbnail to be generated, so the removal can be seen deleting it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return photoIn(valueOf(watcher), gone)->thumbnailPath.has_value(); }, 10000));
    const QString thumbnail = *photoIn(valueOf(watcher), gone)->thumbnailPath;
    ASSERT_TRUE(QFileInfo::exists(thumbnail));

    await(watcher.removeFile(gone));
    EXPECT_EQ(pathsOf(valueOf(watcher)), QStringList({kept}));
    EXPECT_EQ(rows("upload_records", pathIs(gone)), 0);
    EXPECT_EQ(rows("app_deleted_files", pathIs(gone)), 1);
    EXPECT_EQ(rows("album_upload_records", pathIs(gone)), 1) << "its outcomes stay";
    EXPECT_FALSE(QFileInfo::exists(thumbnail));
    EXPECT_TRUE(QFileInfo::exists(gone)) << "the photo file is not touched";

    // Neither a drop of the file itself, a drop of its folder nor a watch "added" event brings the
    // removed photo back.
    await(watcher.addDroppedFiles({gone, shoot}));
    await(watcher.startWatching());
    ASSERT_EQ(watchSource.live().size(), 1U);
    // Simulates the watch source reporting gone as newly added.
    watchSource.live().front()->handlers.onEvent({WatchEventKind::added, gone});
    // Gives the event time to be handled before checking that it changed nothing.
    QTest::qWait(50);
    EXPECT_EQ(pathsOf(valueOf(watcher)), QStringList({kept}));
    EXPECT_EQ(rows("upload_records", pathIs(gone)), 0);

    // A restart remembers the removal.
    watcher.dispose();
    WatcherController& again = open();
    await(again.addDroppedFiles({gone}));
    EXPECT_EQ(pathsOf(valueOf(again)), QStringList({kept}));

    // A file chosen in the dialog overrides the removal and is added on top.
    dialogs.files = QList<FileDialogs::ChosenFile>{{gone, u"gone.jpg"_s}};
    await(again.pickFiles());
    EXPECT_EQ(dialogs.titles.back(), u"Choose Photos"_s);
    EXPECT_EQ(dialogs.askedExtensions, QStringList({u"jpg"_s, u"jpeg"_s, u"png"_s}));
    EXPECT_EQ(pathsOf(valueOf(again)), QStringList({gone, kept}));
    EXPECT_EQ(rows("upload_records", pathIs(gone)), 1);
}

TEST_F(WatcherTest, PhotosAddedWhileStoppedAreQueuedOldestFirstWhenTheTabStarts) {
    storeTab(album);
    WatcherController& watcher = open();
    const QString first = writeFile(u"1.jpg"_s);
    const QString second = writeFile(u"2.jpg"_s);
    await(watcher.addDroppedFiles({first, second}));
    // The dialog reports a name that differs from the file's, and the state shows that reported
    // name.
    dialogs.files = QList<FileDialogs::ChosenFile>{{writeFile(u"3.png"_s), u"three.png"_s}};
    await(watcher.pickFiles());
    const QString third = dialogs.files->front().path;
    EXPECT_EQ(valueOf(watcher).files.front().fileName, u"three.png"_s)
        << "the name the dialog reports";
    EXPECT_TRUE(queue.enqueued.isEmpty());
    EXPECT_EQ(rows("album_upload_records"), 3);

    await(watcher.startWatching());
    // Starting queues the three photos added while stopped in one batch, oldest first, although
    // the state lists them newest first.
    EXPECT_EQ(queue.batches, QList<QStringList>({{first, second, third}}))
        << "the whole start is one batch";
    EXPECT_TRUE(valueOf(watcher).isWatching);
    EXPECT_TRUE(watchSource.watches.empty()) << "no folder, no subscription";

    const QString fourth = writeFile(u"4.jpeg"_s);
    await(watcher.addDroppedFiles({fourth}));
    // While started, each new photo is queued at once in its own batch.
    EXPECT_EQ(queue.batches.back(), QStringList({fourth})) << "queued at once while started";

    dialogs.files.reset(); // cancelled
    await(watcher.pickFiles());
    // A cancelled dialog adds nothing.
    EXPECT_EQ(valueOf(watcher).files.size(), 4);
}

TEST_F(WatcherTest, SwitchingTheAlbumReDerivesEveryStatusAndReseedsTheQueue) {
    storeTab(album);
    WatcherController& watcher = open();
    const QStringList photos = {writeFile(u"1.jpg"_s), writeFile(u"2.jpg"_s),
                                writeFile(u"3.jpg"_s)};
    await(watcher.addDroppedFiles(photos));
    // Writes a photo's outcome for a given album straight into the store.
    const auto mark = [&](const QString& path, const QString& eventTarget, const QString& status) {
        await(database->albumUploadRecordDao().updateStatus(
            {.filePath = path, .tabId = tabId, .eventTarget = eventTarget, .status = status}));
    };
    mark(photos[0], album, RecordStatus::success);
    mark(photos[1], album, RecordStatus::failed);
    await(database->albumUploadRecordDao().ensurePendingBatch({{.filePath = photos[2],
                                                                .tabId = tabId,
                                                                .eventTarget = u"album-2"_s,
                                                                .status = RecordStatus::success}}));
    const auto statuses = [&] {
        QList<FileStatus> result;
        for (const QString& path : photos)
            result.append(photoIn(valueOf(watcher), path)->status);
        return result;
    };

    // album-2 holds only photos[2]'s success; the other two gain pending album-2 records, which
    // makes three rows.
    await(watcher.switchAlbum(u"album-2"_s));
    EXPECT_EQ(watcher.albumTarget(), u"album-2"_s);
    EXPECT_EQ(statuses(),
              QList<FileStatus>({FileStatus::pending, FileStatus::pending, FileStatus::done}));
    EXPECT_EQ(photoIn(valueOf(watcher), photos[2])->uploadProgress, 1.0);
    EXPECT_EQ(rows("album_upload_records", "event_target = 'album-2'"), 3);
    ASSERT_EQ(queue.reseeded.size(), 1);
    EXPECT_EQ(queue.reseeded.front(), valueOf(watcher).files);

    await(watcher.switchAlbum(album));
    // Switching back derives the statuses from the first album's records again; photos[2] has only
    // the pending record its drop created.
    EXPECT_EQ(statuses(),
              QList<FileStatus>({FileStatus::done, FileStatus::failed, FileStatus::pending}));
    EXPECT_EQ(queue.reseeded.size(), 2);
    // Each switch reseeds the queue with the new album and with whether the tab is started.
    EXPECT_EQ(queue.reseededAlbums, QStringList({u"album-2"_s, album}));
    EXPECT_EQ(queue.reseededStarted, QList<bool>({false, false})) << "the tab is not started";

    await(watcher.startWatching());
    // Starting resumes the queue once, and the next switch reseeds with started set to true.
    EXPECT_EQ(queue.resumed, 1);
    await(watcher.switchAlbum(u"album-2"_s));
    EXPECT_TRUE(queue.reseededStarted.back());
}

TEST_F(WatcherTest, ThreeHundredThumbnailsArrivingTogetherMakeOneStateUpdate) {
    storeTab(album);
    std::vector<UploadRecordsCompanion> records;
    for (int i = 0; i < 300; ++i) {
        const QString path = u"/shoot/%1.jpg"_s.arg(i);
        records.push_back({.filePath = path,
                           .tabId = tabId,
                           .fileName = path.mid(7),
                           .status = RecordStatus::pending,
                           .detectedAt = qint64{i}});
        // Cached previews are answered at once, without reading the photo.
        const QString cache = thumbnails->cacheFileFor(path);
        QDir().mkpath(QFileInfo(cache).path());
        QFile file(cache);
        // The file is created empty and closed at the end of each iteration; an existing file
        // counts as a cached thumbnail.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    await(database->uploadRecordDao().upsertRecords(std::move(records)));
    WatcherController& watcher = open();
    // The spy is attached after open() returns, so it counts only the updates that follow.
    QSignalSpy updates(&watcher, &WatcherController::stateChanged);

    const auto allShown = [&] {
        const QList<DetectedFile>& files = valueOf(watcher).files;
        return std::all_of(files.cbegin(), files.cend(), [&](const DetectedFile& file) {
            return file.thumbnailPath == thumbnails->cacheFileFor(file.path);
        });
    };
    ASSERT_TRUE(QTest::qWaitFor(allShown, 5000));
    // Waits one flush interval plus 100 ms so that any second update would have arrived; all 300
    // answers land in a single update.
    QTest::qWait(WatcherController::thumbnailFlushMs + 100);
    EXPECT_EQ(updates.count(), 1);
}

} // namespace
} // namespace zorvek::test

namespace zorvek::test {
namespace {

using namespace Qt::StringLiterals;

TEST_F(WatcherTest, APhotoAlreadyUploadedIntoTheAlbumIsNotQueuedAgainByAPick) {
    storeTab(album);
    const QString uploaded = writeFile(u"uploaded.jpg"_s);
    const QString fresh = writeFile(u"fresh.jpg"_s);
    // Stored with a success outcome, so starting the tab queues nothing.
    storePhoto(uploaded, 1, u"success"_s);
    WatcherController& watcher = open();
    await(watcher.startWatching());
    ASSERT_TRUE(queue.enqueued.isEmpty());

    dialogs.files =
        QList<FileDialogs::ChosenFile>{{uploaded, u"uploaded.jpg"_s}, {fresh, u"fresh.jpg"_s}};
    await(watcher.pickFiles());
    // Only the fresh photo is queued; the uploaded one keeps its success outcome and is not queued
    // again.
    EXPECT_EQ(queue.enqueued, QStringList({fresh}));
    EXPECT_EQ(rows("album_upload_records", pathIs(uploaded) + " AND status = 'success'"), 1);

    // Removed from the tab and chosen again: it comes back as uploaded, still not queued.
    await(watcher.removeFile(uploaded));
    dialogs.files = QList<FileDialogs::ChosenFile>{{uploaded, u"uploaded.jpg"_s}};
    await(watcher.pickFiles());
    const WatcherState& state = valueOf(watcher);
    ASSERT_EQ(state.files.size(), 2);
    EXPECT_EQ(state.files.front().path, uploaded);
    EXPECT_EQ(state.files.front().status, FileStatus::done);
    EXPECT_EQ(queue.enqueued, QStringList({fresh}));
}

// Start, stop and album switch issued while the tab is still being read from the store.
TEST_F(WatcherTest, OperationsIssuedDuringTheRestoreTakeEffectAfterItInTheirOrder) {
    // One scenario: the operations issued while loading, and the expected started flag, album and
    // number of live subscriptions.
    struct Case {
        const char* name;
        QStringList operations;
        bool started;
        QString album;
        int subscriptions; // live ones at the end
    };
    const QList<Case> cases{
        {"start", {u"start"_s}, true, album, 1},
        {"start, stop", {u"start"_s, u"stop"_s}, false, album, 0},
        {"stop, start", {u"stop"_s, u"start"_s}, true, album, 1},
        {"switch, start", {u"switch"_s, u"start"_s}, true, u"album-2"_s, 1},
    };
    const QString watched = folder(u"watched"_s);
    storeTab(album, watched);
    storePhoto(u"/old.jpg"_s, 1, u"pending"_s);
    storePhoto(u"/new.jpg"_s, 2, u"pending"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the recording queue so each case's enqueued list starts empty.
        queue = RecordingUploadQueue();
        // create() returns the controller while it is still loading, so the operations below are
        // issued during the restore.
        WatcherController& watcher = create();
        ASSERT_TRUE(watcher.state().isLoading());
        // All tasks are created first and awaited only afterwards, so every operation is issued
        // before the restore ends.
        std::vector<Task<void>> issued;
        for (const QString& operation : c.operations) {
            if (operation == u"start"_s)
                issued.push_back(watcher.startWatching());
            else if (operation == u"stop"_s)
                issued.push_back(watcher.stopWatching());
            else
                issued.push_back(watcher.switchAlbum(u"album-2"_s));
        }
        for (Task<void>& task : issued)
            await(std::move(task));
        const WatcherState& state = valueOf(watcher);
        EXPECT_EQ(state.isWatching, c.started);
        EXPECT_EQ(state.files.size(), 2);
        EXPECT_EQ(watcher.albumTarget(), c.album);
        // Every case starts the tab at least once, and that start queues the restored photos
        // oldest first; a later stop does not undo it.
        EXPECT_EQ(queue.enqueued, QStringList({u"/old.jpg"_s, u"/new.jpg"_s}))
            << "the restored photos are queued by the start, oldest first";
        // Only the cases that end started keep a live subscription to the watched folder.
        EXPECT_EQ(static_cast<int>(watchSource.live().size()), c.subscriptions);
        // Disposed so its subscription does not count in the next case.
        watcher.dispose();
    }
}

} // namespace
} // namespace zorvek::test
