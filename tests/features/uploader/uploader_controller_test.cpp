/*
 * Drives UploaderController through its public calls against a real AppDatabase in a temporary
 * folder, the real UploadSlotCoordinator, a fake uploader whose uploads end only when a test
 * completes them, and scripted album settings. Each test adds a tab row and, where needed, pending
 * album records. It makes a controller with make(), enqueues, restores or reseeds photos, then
 * succeeds or fails uploads. It then spins the event loop until the queue state, the coordinator's
 * slot counts, the stored records and the logged lines reach the expected values. The fixture's
 * destructor fails whatever still runs and waits for slots and settings requests to drain before
 * the store closes.
 */
#include "core/async/sync_wait.h"
#include "core/async/uncaught_error_collector.h"
#include "core/local/album_upload_record_dao.h"
#include "core/local/app_database.h"
#include "core/local/record_status.h"
#include "core/local/tab_dao.h"
#include "core/platform/app_paths.h"
#include "features/uploader/controller/upload_slot_coordinator.h"
#include "features/uploader/controller/uploader_controller.h"
#include "features/uploader/data/storage_limit_exceeded_exception.h"
#include "features/uploader/uploader_fakes.h"
#include "support/log_recorder.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

// Tab and album ids reused across the tests.
const QString tab1 = u"tab-1"_s;
const QString album1 = u"album-1"_s;

// A real store in a Documents folder of the test's own, the real coordinator, uploads that end
// when the test says so, and album settings that allow 1200 pixels.
class UploaderControllerTest : public ::testing::Test {
protected:
    // The Documents folder is made up front, before db() builds AppPaths that point at it.
    UploaderControllerTest() { QDir().mkpath(documents()); }
    ~UploaderControllerTest() override {
        // Nothing of this test may resume in the next one: every upload ends and gives its slot
        // back (its last step), and every settings request finishes, before the store closes.
        uploader.failAllOpen();
        // waitFor spins the event loop, so the failed uploads can run their remaining steps and
        // hand their slots back.
        EXPECT_TRUE(waitFor([&] { return coordinator.activeTotal() == 0; }));
        EXPECT_TRUE(waitFor([&] { return settings.inFlight == 0; }));
        // database stays null when a test never called db(), and then there is nothing to close.
        if (database)
            syncWait(database->close(), 30s);
    }

    QString documents() const { return m_root.filePath(u"Documents"_s); }
    // Opens the store lazily on first use: documents go in Documents, data in the temporary root
    // itself, and temp in the system temp path.
    AppDatabase& db() {
        if (!database)
            database = std::make_unique<AppDatabase>(AppPaths{
                .documents = documents(), .temp = QDir::tempPath(), .data = m_root.path()});
        return *database;
    }
    template <typename T>
    static T await(Task<T> task) {
        // Blocks on a store task for at most 30 seconds, which lets plain test code read DAO
        // results.
        return syncWait(std::move(task), 30s);
    }
    static bool waitFor(const std::function<bool()>& condition) {
        // Spins the Qt event loop until condition holds or ten seconds pass, and returns whether
        // it held. Coroutines and queued work progress only while it runs.
        return QTest::qWaitFor(condition, 10000);
    }

    void addTab(const QString& tabId, std::optional<QString> album,
                std::optional<QString> section = {}) {
        // createdAt is a fixed 1. eventTarget holds the album, and std::nullopt gives a tab that
        // has a row but no album.
        TabsCompanion tab{.tabId = tabId,
                          .accountId = u"account"_s,
                          .eventTarget = std::move(album),
                          .sectionId = std::move(section),
                          .createdAt = qint64{1}};
        await(db().tabDao().insertTab(std::move(tab)));
    }
    void setAlbum(const QString& tabId, const QString& album) {
        // Sets only tabId and eventTarget. The album-switch tests call this before reseedForAlbum
        // or enqueue, so the controller's next lookup finds the new album.
        TabsCompanion tab{.tabId = tabId, .eventTarget = album};
        await(db().tabDao().updateTab(std::move(tab)));
    }

    DetectedFile photo(const QString& name, FileStatus status = FileStatus::pending,
                       double progress = 0.0) const {
        // The photos folder under the root is never created. The fake uploader never reads the
        // file, so only the path and name matter.
        return DetectedFile{.path = m_root.filePath(u"photos/"_s + name),
                            .fileName = name,
                            .status = status,
                            .uploadProgress = progress};
    }
    // "p0.jpg", "p1.jpg", ...
    QList<DetectedFile> photos(int count, const QString& prefix = u"p"_s) const {
        // For example, photos(3, "a") gives a0.jpg, a1.jpg and a2.jpg, in index order.
        QList<DetectedFile> made;
        for (int i = 0; i < count; ++i)
            made << photo(u"%1%2.jpg"_s.arg(prefix, QString::number(i)));
        return made;
    }
    // The "pending" rows the watcher writes when it first records a photo for an album.
    void recordPending(const QString& tabId, const QString& album,
                       const QList<DetectedFile>& files) {
        // One ensurePending per file, each awaited before the next.
        for (const DetectedFile& file : files)
            await(db().albumUploadRecordDao().ensurePending(
                {.filePath = file.path, .tabId = tabId, .eventTarget = album}));
    }
    std::optional<AlbumUploadRecord> record(const QString& tabId, const QString& album,
                                            const DetectedFile& file) {
        // Reads every record of the tab and album and picks the row for this file's path. nullopt
        // means no row was ever written, which some tests expect.
        for (AlbumUploadRecord& row :
             await(db().albumUploadRecordDao().getRecordsByTabAndEvent(tabId, album)))
            if (row.filePath == file.path)
                return row;
        return std::nullopt;
    }
    bool waitForRecord(const QString& tabId, const QString& album, const DetectedFile& file,
                       const QString& status) {
        // Re-reads the store on each poll, so it sees writes the controller makes from its own
        // coroutines.
        return waitFor([&] {
            const auto row = record(tabId, album, file);
            return row && row->status == status;
        });
    }

    std::shared_ptr<UploaderController> make(const QString& tabId) {
        // Each controller gets a clock that returns the next microsecond after micros. With the
        // starting value, the first task id ends in _1700000000000001, and no two ticks in a test
        // repeat.
        return std::make_shared<UploaderController>(tabId, coordinator, uploader, settings, db(),
                                                    [this] { return ++micros; });
    }

    // One letter per task in queue order: pending, uploading, done, failed.
    static QString statuses(const UploaderController& queue) {
        QString letters;
        for (const UploadTask& task : queue.state().tasks)
            letters += QStringLiteral("pudf").at(static_cast<qsizetype>(task.status));
        return letters;
    }
    static QStringList pathsOf(const QList<DetectedFile>& files) {
        QStringList paths;
        // Paths in list order, for comparison with uploader.paths() or with task paths.
        for (const DetectedFile& file : files)
            paths << file.path;
        return paths;
    }
    // Uploads that start together reach the uploader in the order their store reads and their
    // shared settings request resume them, which is not the order they started in.
    static QStringList sorted(QStringList paths) {
        // QStringList::sort is lexical, which matches index order only for p0..p9. With ten or
        // more photos, p10 would sort before p2.
        paths.sort();
        return paths;
    }
    // The level a line was logged at, or nothing when it was not logged exactly so.
    std::optional<QtMsgType> logged(const QString& line) const {
        // Matches the exact message text in the zorvek.UploaderController category, and returns
        // the level of the first such entry.
        for (const auto& entry : log.entries())
            if (entry.category == u"zorvek.UploaderController"_s && entry.message == line)
                return entry.type;
        return std::nullopt;
    }

    // Declared first, so it is destroyed last and still records while the other members are torn
    // down.
    test::LogRecorder log;
    // One coordinator shared by every controller made in a test, so tabs compete for its slots.
    UploadSlotCoordinator coordinator;
    test::ManualPhotoUploader uploader;
    test::ScriptedAlbumSettings settings;
    std::unique_ptr<AppDatabase> database;
    // Start of the fake microsecond clock; see make().
    qint64 micros = 1'700'000'000'000'000;

private:
    // Temporary root, removed with the fixture. It holds the Documents folder and the store's
    // data.
    QTemporaryDir m_root;
};

// Six of ten photos start at once and the rest wait. Each success then starts the next waiting
// photo, one at a time.
TEST_F(UploaderControllerTest, TenPhotosStartSixAtOnceAndTheRestOneByOneInQueueOrder) {
    addTab(tab1, album1, u"section-1"_s);
    const QList<DetectedFile> files = photos(10);
    recordPending(tab1, album1, files);
    auto queue = make(tab1);

    for (const DetectedFile& file : files)
        queue->enqueue(file);
    EXPECT_EQ(statuses(*queue), u"uuuuuupppp"_s);
    // First clock tick: the path, an underscore, and micros plus one.
    EXPECT_EQ(queue->state().tasks.at(0).id, files[0].path + u"_1700000000000001"_s);
    // Tasks show uploading at once, but the uploader calls arrive only after the store read and
    // the settings request resume.
    ASSERT_TRUE(waitFor([&] { return uploader.calls.size() == 6; }));
    EXPECT_EQ(sorted(uploader.paths()), pathsOf(files.mid(0, 6)));
    for (const auto& call : uploader.calls) {
        EXPECT_EQ(call.albumId, album1);
        EXPECT_EQ(call.sectionId, u"section-1"_s);
        // 1200 comes from the default scripted settings, limitedTo(false, true).
        EXPECT_EQ(call.maxDimension, 1200);
        EXPECT_EQ(call.tabId, tab1);
    }
    // Six uploads of one album share one settings request.
    EXPECT_EQ(settings.requests, QStringList{album1});

    // Progress reported through the fake call lands in the task without waiting on the event loop.
    uploader.call(files[1].path).progress(0.5);
    EXPECT_EQ(queue->state().tasks.at(1).status, UploadStatus::uploading);
    EXPECT_EQ(queue->state().tasks.at(1).progress, 0.5);

    for (int i = 0; i < 10; ++i) {
        uploader.succeed(files[i].path);
        // Worked numbers: after p0 succeeds, started = min(0+7, 10) = 7 calls. After p3 it reaches
        // 10 and stays there while p4..p9 finish.
        const std::size_t started = static_cast<std::size_t>(std::min(i + 7, 10));
        ASSERT_TRUE(waitFor([&] { return uploader.calls.size() == started; })) << i;
        ASSERT_TRUE(waitFor([&] { return statuses(*queue).at(i) == u'd'; })) << i;
    }
    // One at a time, in queue order.
    EXPECT_EQ(uploader.paths().mid(6), pathsOf(files.mid(6)));
    EXPECT_TRUE(waitFor([&] { return coordinator.activeTotal() == 0; }));
    EXPECT_EQ(statuses(*queue), u"dddddddddd"_s);
    EXPECT_EQ(queue->state().tasks.at(9).progress, 1.0);

    // uploadedAt is in thousandths of the fake clock's microsecond ticks. Any tick of the form
    // 1'700'000'000'000'0xx divides down to 1'700'000'000'000.
    const auto stored = record(tab1, album1, files[0]);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, RecordStatus::success);
    EXPECT_EQ(stored->uploadedAt, 1'700'000'000'000);
    EXPECT_EQ(stored->errorMessage, std::nullopt);

    // Each line must be logged word for word, at info level.
    for (const QString& line :
         {u"tab=tab-1 enqueue: \"p0.jpg\""_s, u"tab=tab-1 slot granted: active=5 pending=1"_s,
          u"tab=tab-1 task start: \"p6.jpg\""_s,
          u"tab=tab-1 event settings for album-1: maxDimension=1200"_s,
          u"tab=tab-1 \"p0.jpg\": eventId=album-1 sectionId=section-1 maxDimension=1200"_s,
          u"tab=tab-1 task done: \"p9.jpg\" (album=album-1)"_s})
        EXPECT_EQ(logged(line), QtInfoMsg) << line.toStdString();
}

// Duplicates are found by path against every task, whether it is uploading or done. Each skip logs
// one line and starts nothing.
TEST_F(UploaderControllerTest, APhotoAlreadyInTheQueueIsSkippedWhateverItsTasksStatus) {
    addTab(tab1, album1);
    const DetectedFile file = photo(u"a.jpg"_s);
    auto queue = make(tab1);
    queue->enqueue(file);
    queue->enqueue(file);
    EXPECT_EQ(statuses(*queue), u"u"_s);
    ASSERT_TRUE(waitFor([&] { return uploader.calls.size() == 1; }));
    uploader.succeed(file.path);
    ASSERT_TRUE(waitFor([&] { return statuses(*queue) == u"d"_s; }));
    queue->enqueue(file);
    // Still done: a finished task is not queued again for the same path.
    EXPECT_EQ(statuses(*queue), u"d"_s);
    const QString skipped = u"tab=tab-1 enqueue skipped (already queued): \"a.jpg\""_s;
    EXPECT_EQ(log.messages(u"zorvek.UploaderController"_s).count(skipped), 2);
    EXPECT_TRUE(waitFor([&] { return coordinator.activeTotal() == 0; }));
    EXPECT_EQ(uploader.calls.size(), 1u);
}

// enqueueAll appends only new paths, in batch order after the existing task. It emits one
// stateChanged and logs one summary line for the added photos and one for the skipped ones.
TEST_F(UploaderControllerTest, ABatchIsOneChangeThatQueuesEachNewPhotoOnceAndKeepsOldStates) {
    addTab(tab1, album1);
    // Another tab holds every slot, so nothing starts and the demand stays readable.
    const QString other = u"other-tab"_s;
    // other-tab asks for all maxSlots slots, so tab1 gets none and its demand equals its count of
    // waiting tasks.
    coordinator.registerTab(other, [] {});
    coordinator.updateDemand(other, UploadSlotCoordinator::maxSlots);
    const QList<DetectedFile> files = photos(4);
    auto queue = make(tab1);
    queue->enqueue(files[1]);
    const UploadQueueState before = queue->state();
    QSignalSpy changes(queue.get(), &UploaderController::stateChanged);

    // files[1] is already queued and files[0] comes twice, so three are added and two are skipped.
    queue->enqueueAll({files[0], files[1], files[2], files[0], files[3]});
    EXPECT_EQ(changes.count(), 1);
    QStringList paths;
    for (const UploadTask& task : queue->state().tasks)
        paths << task.file.path;
    EXPECT_EQ(paths, pathsOf({files[1], files[0], files[2], files[3]}));
    EXPECT_EQ(statuses(*queue), u"pppp"_s);
    EXPECT_EQ(coordinator.demand(tab1), 4);
    const QStringList lines = log.messages(u"zorvek.UploaderController"_s);
    EXPECT_EQ(lines.count(u"tab=tab-1 enqueue: 3 photo(s), from \"p0.jpg\" to \"p3.jpg\""_s), 1)
        << "one line for a batch";
    EXPECT_EQ(lines.count(u"tab=tab-1 enqueue skipped (already queued): 2 photo(s)"_s), 1);
    // state() hands out a value: the copy taken before the batch keeps its single task.
    EXPECT_EQ(before.tasks.size(), 1) << "a state handed out earlier does not change";

    queue->enqueueAll({files[2]});
    EXPECT_EQ(changes.count(), 1) << "nothing new, no change";

    // Once the slots come free, the waiting tasks start in queue order.
    coordinator.unregisterTab(other);
    // Unregistering alone frees no slots, so each of other-tab's slots is released by hand. The
    // freed slots reach tab1 before release returns, as the uuuu right after shows.
    for (int i = 0; i < UploadSlotCoordinator::maxSlots; ++i)
        coordinator.release(other);
    EXPECT_EQ(statuses(*queue), u"uuuu"_s);
    EXPECT_EQ(coordinator.demand(tab1), 0);
    EXPECT_TRUE(waitFor([&] { return uploader.calls.size() == 4; }));
}

// A storage-limit failure fails only that task and sets storageFull. It also stops new starts: the
// freed slot stays unused and demand drops to 0, although p6 and p7 are waiting.
TEST_F(UploaderControllerTest, AFullStorageStopsNewUploadsUntilTheUserRetries) {
    addTab(tab1, album1);
    const QList<DetectedFile> files = photos(8);
    recordPending(tab1, album1, files);
    auto queue = make(tab1);
    for (const DetectedFile& file : files)
        queue->enqueue(file);
    ASSERT_TRUE(waitFor([&] { return uploader.calls.size() == 6; }));

    uploader.fail(files[0].path, std::make_exception_ptr(StorageLimitExceededException()));
    ASSERT_TRUE(waitForRecord(tab1, album1, files[0], RecordStatus::failed));
    EXPECT_EQ(record(tab1, album1, files[0])->errorMessage,
              u"upload media limitation has been reached"_s);
    // Five active: the failed upload gave its slot back and no waiting task took it.
    ASSERT_TRUE(waitFor([&] { return coordinator.activeCount(tab1) == 5; }));
    EXPECT_TRUE(queue->state().storageFull);
    EXPECT_EQ(statuses(*queue), u"fuuuuupp"_s);
    EXPECT_EQ(queue->state().tasks.at(0).error, u"upload media limitation has been reached"_s);
    EXPECT_EQ(coordinator.demand(tab1), 0);
    EXPECT_EQ(logged(u"tab=tab-1 task FAILED: \"p0.jpg\" (album=album-1) \u2014 upload media "
                     u"limitation has been reached"_s),
              QtCriticalMsg);

    // The uploads that were running finish; the waiting ones stay waiting.
    for (int i = 1; i < 6; ++i)
        uploader.succeed(files[i].path);
    ASSERT_TRUE(waitFor([&] { return coordinator.activeTotal() == 0; }));
    // p1..p5 are done, p6 and p7 are still pending, and no seventh call was made.
    EXPECT_EQ(statuses(*queue), u"fdddddpp"_s);
    EXPECT_EQ(uploader.calls.size(), 6u);

    // retryAllFailed clears storageFull and starts the failed p0 together with the waiting p6 and
    // p7. That takes three slots, gives uddddduu, and makes calls 7 to 9.
    queue->retryAllFailed();
    EXPECT_FALSE(queue->state().storageFull);
    EXPECT_EQ(statuses(*queue), u"uddddduu"_s);
    EXPECT_EQ(queue->state().tasks.at(0).error, std::nullopt);
    ASSERT_TRUE(waitFor([&] { return uploader.calls.size() == 9; }));
    EXPECT_EQ(sorted(uploader.paths().mid(6)),
              (QStringList{files[0].path, files[6].path, files[7].path}));
}

TEST_F(UploaderControllerTest, ATabWithoutAnAlbumFailsEachTaskAndWritesNothing) {
    const DetectedFile file = photo(u"a.jpg"_s);
    // Two cases: a tab whose row has no album, and a tab with no row at all. Both fail the task
    // with the same message before any settings request or upload.
    const struct {
        QString tabId;
        bool hasRow;
    } cases[] = {{u"no-album"_s, true}, {u"no-row"_s, false}};
    for (const auto& c : cases) {
        if (c.hasRow)
            addTab(c.tabId, std::nullopt);
        // The pending row is written under album1 directly, so it staying pending shows that the
        // failure writes nothing.
        recordPending(c.tabId, album1, {file});
        auto queue = make(c.tabId);
        queue->enqueue(file);
        ASSERT_TRUE(waitFor([&] { return statuses(*queue) == u"f"_s; })) << c.tabId.toStdString();
        EXPECT_EQ(queue->state().tasks.at(0).error,
                  u"Exception: No album selected for this tab yet."_s);
        EXPECT_FALSE(queue->state().storageFull);
        EXPECT_TRUE(waitFor([&] { return coordinator.activeTotal() == 0; }));
        // album= is empty because no album was found.
        EXPECT_EQ(logged(u"tab=%1 task FAILED: \"a.jpg\" (album=) \u2014 Exception: No album "
                         u"selected for this tab yet."_s.arg(c.tabId)),
                  QtCriticalMsg);
        const auto stored = record(c.tabId, album1, file);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->status, RecordStatus::pending);
    }
    EXPECT_TRUE(uploader.calls.empty());
    EXPECT_TRUE(settings.requests.isEmpty());
}

TEST_F(UploaderControllerTest, UnavailableAlbumSettingsMeanNoResizingAndAreNotAskedAgain) {
    // A server error from the settings source makes uploads go without maxDimension. The failure
    // is kept per album, so later uploads to album1 make no new request.
    settings.response = ApiResponse<EventDetail>::serverError(500, u"Internal Server Error"_s);
    addTab(tab1, album1);
    const QList<DetectedFile> files = photos(4);
    auto queue = make(tab1);
    queue->enqueue(files[0]);
    queue->enqueue(files[1]);
    // p0 and p1 start together and share the one failing request.
    ASSERT_TRUE(waitFor([&] { return uploader.calls.size() == 2; }));
    uploader.succeed(files[0].path);
    ASSERT_TRUE(waitFor([&] { return statuses(*queue).startsWith(u'd'); }));
    // p2 starts after the failure is known, and settings.requests still holds album1 only once.
    queue->enqueue(files[2]);
    ASSERT_TRUE(waitFor([&] { return uploader.calls.size() == 3; }));
    for (const auto& call : uploader.calls)
        EXPECT_EQ(call.maxDimension, std::nullopt);
    EXPECT_EQ(settings.requests, QStringList{album1});
    const QString fallBack = u"tab=tab-1 event settings fetch FAILED for album-1: Internal Server "
                             u"Error \u2014 falling back to no resize"_s;
    EXPECT_EQ(logged(fallBack), QtWarningMsg);
    EXPECT_EQ(log.messages(u"zorvek.UploaderController"_s).count(fallBack), 1);
    // sectionId= is empty because addTab was given no section.
    EXPECT_EQ(logged(u"tab=tab-1 \"p2.jpg\": eventId=album-1 sectionId= maxDimension=null"_s),
              QtInfoMsg);

    // Another album is asked for its own settings ("large" wins over "small").
    setAlbum(tab1, u"album-2"_s);
    // With both large and small selected, maxDimension is 3600, against 1200 when only small is.
    settings.response = test::ScriptedAlbumSettings::limitedTo(true, true);
    queue->enqueue(files[3]);
    ASSERT_TRUE(waitFor([&] { return uploader.calls.size() == 4; }));
    EXPECT_EQ(uploader.calls.back().maxDimension, 3600);
    EXPECT_EQ(settings.requests, (QStringList{album1, u"album-2"_s}));
}

// restoreFailed adds failed tasks for paths not yet queued. Their ids end in _restored and they
// add no demand, since failed tasks wait for a retry.
TEST_F(UploaderControllerTest, RestoredFailuresWaitForARetryThatKeepsTheirIds) {
    addTab(tab1, album1);
    const QList<DetectedFile> files = photos(3);
    auto queue = make(tab1);
    queue->enqueue(files[2]);
    // files[2] is already uploading and files[0] comes twice, so only p0 and p1 are added after
    // p2, which gives uff.
    queue->restoreFailed({files[0], files[1], files[0], files[2]});
    EXPECT_EQ(statuses(*queue), u"uff"_s);
    EXPECT_EQ(queue->state().tasks.at(1).id, files[0].path + u"_restored"_s);
    EXPECT_EQ(queue->state().tasks.at(2).id, files[1].path + u"_restored"_s);
    EXPECT_EQ(coordinator.demand(tab1), 0);

    QSignalSpy changes(queue.get(), &UploaderController::stateChanged);
    // Each call below changes nothing: p0 is already queued, retry acts only on failed tasks, and
    // removeTasks finds neither an empty list nor an unknown path. So no stateChanged is emitted.
    queue->restoreFailed({files[0]});
    queue->retry(files[2].path); // uploading, not failed
    queue->removeTasks({});
    queue->removeTasks({u"/nowhere.jpg"_s});
    EXPECT_EQ(changes.count(), 0);

    // The retry restarts p1 in place and keeps its _restored id. The second call is p1, beside the
    // running p2.
    queue->retry(files[1].path);
    EXPECT_EQ(statuses(*queue), u"ufu"_s);
    EXPECT_EQ(queue->state().tasks.at(2).id, files[1].path + u"_restored"_s);
    ASSERT_TRUE(waitFor([&] { return uploader.calls.size() == 2; }));
    EXPECT_EQ(sorted(uploader.paths()), (QStringList{files[1].path, files[2].path}));
}

// reseedForAlbum rebuilds the queue for album-2 while p0..p2 still upload to album1. Those old
// uploads keep their slots and write album1 records. The new tasks start their own album-2
// uploads.
TEST_F(UploaderControllerTest, AnAlbumSwitchDuringUploadsRebuildsTheQueueAndOldUploadsFinish) {
    addTab(tab1, album1);
    const QList<DetectedFile> files = photos(5);
    // p0..p2 get pending rows in both albums; p3 and p4 only in album-2.
    recordPending(tab1, album1, files.mid(0, 3));
    recordPending(tab1, u"album-2"_s, files);
    auto queue = make(tab1);
    for (int i = 0; i < 3; ++i)
        queue->enqueue(files[i]);
    ASSERT_TRUE(waitFor([&] { return uploader.calls.size() == 3; }));

    setAlbum(tab1, u"album-2"_s);
    // Handed over from p4 down with the statuses the photo list shows. true lets waiting tasks
    // start at once; false, as in the stopped-tab test, leaves them pending.
    queue->reseedForAlbum(u"album-2"_s,
                          {photo(u"p4.jpg"_s), photo(u"p3.jpg"_s, FileStatus::done, 1.0),
                           photo(u"p2.jpg"_s, FileStatus::failed),
                           photo(u"p1.jpg"_s, FileStatus::uploading, 0.3), photo(u"p0.jpg"_s)},
                          true);
    EXPECT_EQ(logged(u"tab=tab-1 reseed for album switch: 5 files"_s), QtInfoMsg);
    QStringList ids;
    for (const UploadTask& task : queue->state().tasks)
        ids << task.id;
    QStringList expected;
    for (const QString& path : pathsOf(files))
        expected << path + u"_g1"_s;
    // Ids are the path plus _g1, and the tasks come out in p0..p4 order.
    EXPECT_EQ(ids, expected) << "the path and the queue's generation";
    // The three waiting photos take the three slots the old uploads leave.
    EXPECT_EQ(statuses(*queue), u"uufdu"_s);
    EXPECT_EQ(queue->state().tasks.at(1).progress, 0.3);
    EXPECT_EQ(queue->state().tasks.at(3).progress, 1.0);
    ASSERT_TRUE(waitFor([&] { return uploader.calls.size() == 6; }));
    EXPECT_EQ(uploader.calls.back().albumId, u"album-2"_s);

    // Finishing the album1 calls writes album1 successes but leaves the album-2 tasks as they
    // were.
    for (int i = 0; i < 3; ++i)
        uploader.succeed(files[i].path, album1);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(waitForRecord(tab1, album1, files[i], RecordStatus::success)) << i;
    EXPECT_EQ(statuses(*queue), u"uufdu"_s);

    // The album-2 calls of p0, p1 and p4 finish the current tasks. p2 was never sent, so its
    // album-2 row stays pending.
    for (const int i : {0, 1, 4})
        uploader.succeed(files[i].path, u"album-2"_s);
    ASSERT_TRUE(waitFor([&] { return statuses(*queue) == u"ddfdd"_s; }));
    EXPECT_TRUE(waitForRecord(tab1, u"album-2"_s, files[4], RecordStatus::success));
    EXPECT_EQ(record(tab1, u"album-2"_s, files[2])->status, RecordStatus::pending);
}

TEST_F(UploaderControllerTest, ReseedingOnAStoppedTabStartsNothingUntilTheTabResumes) {
    addTab(tab1, album1);
    const QList<DetectedFile> files = photos(2);
    recordPending(tab1, album1, files);
    auto queue = make(tab1);

    // With false, the reseeded tasks wait without asking the coordinator for slots. resume() asks,
    // and they start at once.
    queue->reseedForAlbum(album1, {files[1], files[0]}, false);
    EXPECT_EQ(statuses(*queue), u"pp"_s);
    EXPECT_EQ(coordinator.demand(tab1), 0);
    queue->resume();
    EXPECT_EQ(statuses(*queue), u"uu"_s);
    ASSERT_TRUE(waitFor([&] { return uploader.calls.size() == 2; }));
    EXPECT_EQ(sorted(uploader.paths()), pathsOf(files));
}

TEST_F(UploaderControllerTest, RepickingTheAlbumKeepsRunningUploadsAndQueuesNoPhotoTwice) {
    addTab(tab1, album1);
    const QList<DetectedFile> files = photos(3);
    recordPending(tab1, album1, files);
    auto queue = make(tab1);
    queue->enqueueAll(files.mid(0, 2));
    ASSERT_TRUE(waitFor([&] { return uploader.calls.size() == 2; }));
    const QString firstId = queue->state().tasks.at(0).id;

    // The photo list shows the running photos as waiting: their records say so.
    queue->reseedForAlbum(album1, {files[2], files[1], files[0]}, true);
    EXPECT_EQ(statuses(*queue), u"uuu"_s);
    EXPECT_EQ(queue->state().tasks.at(0).id, firstId) << "the running task is kept";
    ASSERT_TRUE(waitFor([&] { return uploader.calls.size() == 3; }));
    // A short extra wait, so an upload that showed up late would be counted.
    QTest::qWait(50);
    EXPECT_EQ(uploader.calls.size(), 3u) << "no photo is sent twice";

    for (const DetectedFile& file : files)
        uploader.succeed(file.path);
    ASSERT_TRUE(waitFor([&] { return statuses(*queue) == u"ddd"_s; }));
    for (const DetectedFile& file : files)
        EXPECT_TRUE(waitForRecord(tab1, album1, file, RecordStatus::success));
}

TEST_F(UploaderControllerTest, APhotoRemovedWhileItUploadsStillGetsItsRecord) {
    addTab(tab1, album1);
    const QList<DetectedFile> files = photos(2);
    recordPending(tab1, album1, files);
    auto queue = make(tab1);
    queue->enqueue(files[0]);
    queue->enqueue(files[1]);
    ASSERT_TRUE(waitFor([&] { return uploader.calls.size() == 2; }));

    // The task leaves the state at once. Its upload keeps its slot and still writes its record,
    // and its progress and success emit no stateChanged.
    queue->removeTasks({files[0].path});
    ASSERT_EQ(queue->state().tasks.size(), 1);
    QSignalSpy changes(queue.get(), &UploaderController::stateChanged);
    uploader.call(files[0].path).progress(0.7);
    uploader.succeed(files[0].path);
    EXPECT_TRUE(waitForRecord(tab1, album1, files[0], RecordStatus::success));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(statuses(*queue), u"u"_s);
    // One active slot, because p1's upload is still running.
    EXPECT_EQ(coordinator.activeCount(tab1), 1);
}

// tab1 fills all six slots, so tab2's two photos wait. After dispose, tab1's uploads keep their
// slots until each ends, and each freed slot goes to tab2.
TEST_F(UploaderControllerTest, AClosedTabsUploadsFinishAndItsSlotsGoToAnotherTab) {
    const QString tab2 = u"tab-2"_s;
    addTab(tab1, album1);
    addTab(tab2, u"album-2"_s);
    const QList<DetectedFile> first = photos(8, u"a"_s);
    const QList<DetectedFile> second = photos(2, u"b"_s);
    recordPending(tab1, album1, first);
    auto closing = make(tab1);
    auto other = make(tab2);
    for (const DetectedFile& file : first)
        closing->enqueue(file);
    for (const DetectedFile& file : second)
        other->enqueue(file);
    ASSERT_TRUE(waitFor([&] { return uploader.calls.size() == 6; }));
    EXPECT_EQ(statuses(*other), u"pp"_s);

    const UploadQueueState frozen = closing->state();
    closing->dispose();
    EXPECT_FALSE(coordinator.isRegistered(tab1));
    EXPECT_EQ(coordinator.activeCount(tab1), 6);

    uploader.succeed(first[0].path);
    ASSERT_TRUE(waitFor([&] { return uploader.calls.size() == 7; }));
    EXPECT_EQ(uploader.calls.back().photo.path, second[0].path);
    // After dispose, the state stays as it was and a late enqueue is ignored.
    EXPECT_EQ(closing->state(), frozen);
    closing->enqueue(photo(u"late.jpg"_s));
    EXPECT_EQ(closing->state(), frozen);

    // The controller goes away altogether; its uploads still end properly.
    closing.reset();
    // The controller is gone, yet progress and success on its uploads are still handled and
    // recorded. a6 and a7 never start, so a6's row stays pending.
    uploader.calls[2].progress(0.5);
    uploader.succeed(first[1].path);
    ASSERT_TRUE(waitFor([&] { return uploader.calls.size() == 8; }));
    EXPECT_EQ(uploader.calls.back().photo.path, second[1].path);
    for (int i = 2; i < 6; ++i)
        uploader.succeed(first[i].path);
    // hasActiveEntry turns false once tab1's last slot comes back.
    ASSERT_TRUE(waitFor([&] { return !coordinator.hasActiveEntry(tab1); }));
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(waitForRecord(tab1, album1, first[i], RecordStatus::success)) << i;
    EXPECT_EQ(record(tab1, album1, first[6])->status, RecordStatus::pending);
    EXPECT_EQ(uploader.calls.size(), 8u);
    EXPECT_EQ(statuses(*other), u"uu"_s);
}

// Dropping the records table makes the success write fail, and the task is then failed with the
// SQLite error text.
TEST_F(UploaderControllerTest, ASuccessThatCannotBeRecordedFailsTheTask) {
    test::UncaughtErrorCollector uncaught;
    addTab(tab1, album1);
    const DetectedFile file = photo(u"a.jpg"_s);
    recordPending(tab1, album1, {file});
    auto queue = make(tab1);
    queue->enqueue(file);
    ASSERT_TRUE(waitFor([&] { return uploader.calls.size() == 1; }));

    // A second read-write connection to the same store file removes the table while the upload
    // runs.
    SQLite::Database raw(db().filePath()->toStdString(), SQLite::OPEN_READWRITE);
    raw.exec("DROP TABLE album_upload_records");
    uploader.succeed(file.path);
    ASSERT_TRUE(waitFor([&] { return statuses(*queue) == u"f"_s; }));
    EXPECT_THAT(queue->state().tasks.at(0).error.value_or(QString()).toStdString(),
                HasSubstr("album_upload_records"));
    // Recording the failure fails the same way: the slot still goes back, and the error reaches
    // the handler of uncaught errors instead of vanishing.
    ASSERT_TRUE(waitFor([&] { return coordinator.activeTotal() == 0; }));
    ASSERT_EQ(uncaught.messages.size(), 1u);
    EXPECT_THAT(uncaught.messages[0], HasSubstr("album_upload_records"));
    EXPECT_TRUE(log.messages(u"zorvek.UploaderController"_s)
                    .filter(u"task FAILED: \"a.jpg\" (album=album-1)"_s)
                    .size() == 1);
}

// With no pending row, the controller writes one before calling the uploader, and turns it into
// success afterwards.
TEST_F(UploaderControllerTest, APhotoQueuedWithoutItsAlbumRecordGetsOneBeforeUploadingAndASuccess) {
    // No "pending" row: the photo was queued before the tab's album was known, the process died
    // between the watcher's two writes, or the store is older than the per-album records.
    addTab(tab1, album1);
    const DetectedFile file = photo(u"a.jpg"_s);
    auto queue = make(tab1);
    queue->enqueue(file);
    ASSERT_TRUE(waitFor([&] { return uploader.calls.size() == 1; }));
    const std::optional<AlbumUploadRecord> before = record(tab1, album1, file);
    ASSERT_TRUE(before.has_value()) << "the record exists before the upload runs";
    EXPECT_EQ(before->status, RecordStatus::pending);

    uploader.succeed(file.path);
    EXPECT_TRUE(waitForRecord(tab1, album1, file, RecordStatus::success));
    EXPECT_EQ(statuses(*queue), u"d"_s);
}

// A task id names one queue generation. Uploads started by older generations record into their own
// album and never change the current task.
TEST_F(UploaderControllerTest, AnUploadOfAnOlderGenerationNeverTouchesANewerTask) {
    addTab(tab1, album1);
    const DetectedFile file = photo(u"a.jpg"_s);
    auto queue = make(tab1);
    queue->enqueue(file);
    ASSERT_TRUE(waitFor([&] { return uploader.calls.size() == 1; }));

    // Two switches while it runs: the photo is sent to album-2 by the first new queue, and
    // waits in the second one for album-3.
    setAlbum(tab1, u"album-2"_s);
    // The photo is sent again to album-2 because the running upload is for album1.
    queue->reseedForAlbum(u"album-2"_s, {file}, true);
    ASSERT_TRUE(waitFor([&] { return uploader.calls.size() == 2; }));
    ASSERT_TRUE(waitFor([&] { return uploader.calls.back().albumId == u"album-2"_s; }));
    const QString secondId = queue->state().tasks.at(0).id;
    setAlbum(tab1, u"album-3"_s);
    // With false, the album-3 task waits, pending and at progress 0.
    queue->reseedForAlbum(u"album-3"_s, {file}, false);
    const QString thirdId = queue->state().tasks.at(0).id;
    EXPECT_NE(thirdId, secondId) << "a task id names one queue generation";
    EXPECT_EQ(statuses(*queue), u"p"_s);

    // Progress and success of the album-2 and album1 uploads go only to their own records.
    uploader.call(file.path, u"album-2"_s).progress(0.5);
    uploader.succeed(file.path, u"album-2"_s);
    uploader.succeed(file.path, album1);
    EXPECT_TRUE(waitForRecord(tab1, u"album-2"_s, file, RecordStatus::success));
    EXPECT_TRUE(waitForRecord(tab1, album1, file, RecordStatus::success));
    EXPECT_EQ(statuses(*queue), u"p"_s) << "not sent to album-3, so not done there";
    EXPECT_EQ(queue->state().tasks.at(0).progress, 0.0);
    EXPECT_FALSE(record(tab1, u"album-3"_s, file).has_value());
}

// Leaving for album-2 without starting, then returning to album1, finds the album1 upload still
// running. The controller keeps it under the same id and makes no second call.
TEST_F(UploaderControllerTest, SwitchingAwayAndBackKeepsTheRunningUploadInsteadOfSendingItAgain) {
    addTab(tab1, album1);
    const DetectedFile file = photo(u"a.jpg"_s);
    recordPending(tab1, album1, {file});
    auto queue = make(tab1);
    queue->enqueue(file);
    ASSERT_TRUE(waitFor([&] { return uploader.calls.size() == 1; }));
    const QString runningId = queue->state().tasks.at(0).id;

    setAlbum(tab1, u"album-2"_s);
    queue->reseedForAlbum(u"album-2"_s, {file}, false);
    EXPECT_EQ(statuses(*queue), u"p"_s);
    setAlbum(tab1, album1);
    queue->reseedForAlbum(album1, {file}, true);
    EXPECT_EQ(statuses(*queue), u"u"_s);
    EXPECT_EQ(queue->state().tasks.at(0).id, runningId);
    QTest::qWait(50);
    EXPECT_EQ(uploader.calls.size(), 1u) << "the photo in flight is not queued again";

    uploader.succeed(file.path);
    ASSERT_TRUE(waitFor([&] { return statuses(*queue) == u"d"_s; }));
    EXPECT_TRUE(waitForRecord(tab1, album1, file, RecordStatus::success));
}

} // namespace
} // namespace zorvek
