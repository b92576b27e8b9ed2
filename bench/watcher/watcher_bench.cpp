// A tab's photo list at scale, through the real graph (store, thumbnails, import scheduler):
//   - drop: a folder of N small JPEGs dropped on a tab, timed until every photo is stored and in
//     the list;
//   - restore: the same tab's controller made anew, timed until its list has its value;
//   - start: the restored tab started, timed until every pending photo is in its upload queue;
//   - chunk: 200 more photos dropped on the started tab, with the UI thread's CPU time.
// Each is printed as a ratio to a reference run in the same process on the same files: walking
// the folder and writing the same rows with plain SQLite in 200-row transactions (drop), reading
// them back with plain SQLite (restore), holding the same photos in a list and a hash by path
// (start), writing 200 rows in one transaction (chunk). The uploads themselves never start: a
// stand-in tab holds every upload slot, so the queue's own cost is what is timed. The longest stall
// of the UI thread during each phase is the worst lateness of a 5 ms probe timer; peak resident
// memory is read from the kernel. The goals (10 s and 1.5 s for 50,000 photos, no stall over 50 ms,
// 300 MB) are checked and printed as met or not.
//
//   bench_watcher [--photos N]

#include "core/async/sync_wait.h"
#include "core/async/timer_awaiter.h"
#include "core/config/settings_loader.h"
#include "core/local/app_database.h"
#include "core/local/tab_dao.h"
#include "core/local/tabs_companion.h"
#include "core/platform/app_paths.h"
#include "features/app_container/app_container.h"
#include "features/uploader/controller/upload_slot_coordinator.h"
#include "features/uploader/controller/uploader_controller.h"
#include "features/watcher/controller/watcher_controller.h"
#include "peak_memory.h"
#include "private_home.h"
#include "small_jpeg.h"
#include "stall_probe.h"

#include <QBuffer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <ctime>

namespace zorvek {
namespace {

QTextStream out(stdout);

using bench::peakRssKiB;
using bench::resetPeakRss;
using bench::StallProbe;

void writeCorpus(const QString& dir, int count) {
    const QByteArray jpeg = bench::smallJpeg();
    for (int i = 0; i < count; ++i) {
        // Folders of 1,000, as a card's DCIM folders hold them.
        const QString folder = dir + QStringLiteral("/%1CANON").arg(100 + i / 1000);
        if (i % 1000 == 0)
            QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/IMG_%1.JPG").arg(i, 6, 10, QChar(u'0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
            qFatal("cannot write the corpus");
    }
}

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("sqlite: %s", sqlite3_errmsg(db));
}

// The floor for a drop: list the folder and write one row per photo, 200 per transaction.
double referenceDropSeconds(const QString& corpus, const QString& dbFile) {
    QElapsedTimer timer;
    timer.start();
    sqlite3* db = nullptr;
    sqlite3_open(dbFile.toUtf8().constData(), &db);
    exec(db, "CREATE TABLE r (file_path TEXT, tab_id TEXT, file_name TEXT, status TEXT, "
             "detected_at INTEGER, PRIMARY KEY (file_path, tab_id))");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO r VALUES (?, 't', ?, 'pending', ?)", -1, &insert,
                       nullptr);
    QDirIterator it(corpus, QDir::Files, QDirIterator::Subdirectories);
    int n = 0;
    exec(db, "BEGIN");
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray p = path.toUtf8();
        const QByteArray name = it.fileName().toUtf8();
        sqlite3_bind_text(insert, 1, p.constData(), static_cast<int>(p.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, name.constData(), static_cast<int>(name.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 3, n);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        if (++n % 200 == 0) {
            exec(db, "COMMIT");
            exec(db, "BEGIN");
        }
    }
    exec(db, "COMMIT");
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

double referenceRestoreSeconds(const QString& dbFile) {
    QElapsedTimer timer;
    timer.start();
    sqlite3* db = nullptr;
    sqlite3_open(dbFile.toUtf8().constData(), &db);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM r WHERE tab_id = 't' ORDER BY detected_at DESC", -1,
                       &select, nullptr);
    QStringList paths;
    while (sqlite3_step(select) == SQLITE_ROW)
        paths << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
    sqlite3_finalize(select);
    sqlite3_close(db);
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// The floor for queueing a started tab: one entry per photo in a list, found again by path.
double referenceStartSeconds(const QString& dbFile) {
    QElapsedTimer timer;
    timer.start();
    sqlite3* db = nullptr;
    sqlite3_open(dbFile.toUtf8().constData(), &db);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT file_path, file_name FROM r WHERE tab_id = 't'", -1, &select,
                       nullptr);
    QList<std::pair<QString, QString>> entries;
    QHash<QString, qsizetype> byPath;
    while (sqlite3_step(select) == SQLITE_ROW) {
        const QString path =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
        byPath.insert(path, entries.size());
        entries.append({path, path + QStringLiteral("_1")});
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// The floor for one drop chunk: 200 rows in one transaction.
double referenceChunkSeconds(const QString& dbFile, const QString& folder) {
    QElapsedTimer timer;
    timer.start();
    sqlite3* db = nullptr;
    sqlite3_open(dbFile.toUtf8().constData(), &db);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO r VALUES (?, 'c', ?, 'pending', 0)", -1, &insert,
                       nullptr);
    exec(db, "BEGIN");
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QByteArray p = it.next().toUtf8();
        sqlite3_bind_text(insert, 1, p.constData(), static_cast<int>(p.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, p.constData(), static_cast<int>(p.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    exec(db, "COMMIT");
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// CPU time of the calling thread, in seconds.
double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Whether every listed photo has its thumbnail, so that the restore's thumbnail work is over.
bool allThumbnailed(const WatcherController& watcher) {
    const WatcherState* state = watcher.state().value();
    return state && std::all_of(state->files.cbegin(), state->files.cend(),
                                [](const DetectedFile& file) { return file.thumbnailPath; });
}

qsizetype listed(const WatcherController& watcher) {
    const WatcherState* state = watcher.state().value();
    return state ? state->files.size() : 0;
}

Task<void> drop(std::shared_ptr<WatcherController> watcher, QString folder) {
    auto restored = watcher->whenRestored();
    co_await std::move(restored);
    auto added = watcher->addDroppedFiles({folder});
    co_await std::move(added);
}

Task<void> restore(std::shared_ptr<WatcherController> watcher) {
    auto restored = watcher->whenRestored();
    co_await std::move(restored);
}

// The tab gets an album, so that the restore reads every photo as waiting for it and a drop on
// the started tab queues its photos.
Task<void> chooseAlbum(AppDatabase& database, QString tabId) {
    auto writing =
        database.tabDao().insertTab(TabsCompanion{.tabId = tabId,
                                                  .accountId = QStringLiteral("bench-account"),
                                                  .eventTarget = QStringLiteral("bench-album"),
                                                  .createdAt = qint64{0}});
    co_await std::move(writing);
}

// Runs the event loop for a moment, so that the stall probe sees how late its timer fires after
// work that ran without returning to the loop.
void settle() {
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
}

Task<void> start(std::shared_ptr<WatcherController> watcher) {
    auto started = watcher->startWatching();
    co_await std::move(started);
}

Task<void> dropMore(std::shared_ptr<WatcherController> watcher, QString folder) {
    auto added = watcher->addDroppedFiles({folder});
    co_await std::move(added);
}

void report(const char* phase, double ours, double reference, double stallMs, double goalSeconds,
            int photos) {
    const bool full = photos == 50'000;
    out << QStringLiteral("%1: %2x the plain reference (%3 ms against %4 ms); longest UI stall "
                          "%5 ms (goal 50)")
               .arg(QString::fromLatin1(phase))
               .arg(ours / reference, 0, 'f', 2)
               .arg(ours * 1e3, 0, 'f', 1)
               .arg(reference * 1e3, 0, 'f', 1)
               .arg(stallMs, 0, 'f', 1);
    if (full)
        out << QStringLiteral("; within %1 s: %2")
                   .arg(goalSeconds)
                   .arg(QLatin1StringView(ours <= goalSeconds ? "yes" : "no"));
    out << '\n';
    out.flush();
}

int run(int photos) {
    const SettingsResult loaded =
        loadSettingsFile(QStringLiteral(ZORVEK_SOURCE_DIR "/config/development.json"));
    if (!std::holds_alternative<Settings>(loaded))
        qFatal("config/development.json does not load");

    QTemporaryDir work;
    const QString corpus = work.filePath(QStringLiteral("card"));
    out << "writing " << photos << " photos...\n";
    out.flush();
    writeCorpus(corpus, photos);
    const QString referenceDb = work.filePath(QStringLiteral("reference.sqlite"));
    const double referenceDrop = referenceDropSeconds(corpus, referenceDb);
    const double referenceRestore = referenceRestoreSeconds(referenceDb);

    AppContainer container(std::get<Settings>(loaded), AppPaths::fromSystem());
    const QString tabId = QStringLiteral("bench-tab");
    StallProbe probe;

    resetPeakRss();
    probe.start();
    QElapsedTimer timer;
    timer.start();
    std::shared_ptr<WatcherController> watcher = container.watcher(tabId);
    syncWait(drop(watcher, corpus));
    const double dropSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const double dropStall = probe.stopMs();
    const qint64 dropPeak = peakRssKiB();
    if (listed(*watcher) != photos)
        qFatal("the list holds %lld photos, not %d", static_cast<long long>(listed(*watcher)),
               photos);
    report("drop", dropSeconds, referenceDrop, dropStall, 10, photos);

    container.dispose(tabId);
    watcher.reset();
    syncWait(chooseAlbum(container.database(), tabId));
    probe.start();
    timer.restart();
    watcher = container.watcher(tabId);
    syncWait(restore(watcher));
    const double restoreSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const double restoreStall = probe.stopMs();
    if (listed(*watcher) != photos)
        qFatal("the restored list holds %lld photos", static_cast<long long>(listed(*watcher)));
    report("restore", restoreSeconds, referenceRestore, restoreStall, 1.5, photos);

    // The restore's thumbnails are all back before the tab starts: what follows times the queue.
    QElapsedTimer settling;
    settling.start();
    while (!allThumbnailed(*watcher) && settling.elapsed() < 120'000)
        settle();

    // Every slot goes to a tab that never gives one back, so no upload starts.
    UploadSlotCoordinator& coordinator = container.uploadSlotCoordinator();
    const QString hog = QStringLiteral("bench-slot-holder");
    coordinator.registerTab(hog, [] {});
    coordinator.updateDemand(hog, UploadSlotCoordinator::maxSlots);
    const std::shared_ptr<UploaderController> queue = container.uploader(tabId);
    const double referenceStart = referenceStartSeconds(referenceDb);
    probe.start();
    timer.restart();
    syncWait(start(watcher));
    const double startSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    settle();
    const double startStall = probe.stopMs();
    if (queue->state().tasks.size() != photos)
        qFatal("the queue holds %lld photos", static_cast<long long>(queue->state().tasks.size()));
    report("start", startSeconds, referenceStart, startStall, 1, photos);

    const QString more = work.filePath(QStringLiteral("more"));
    writeCorpus(more, WatcherController::dropChunk);
    const double referenceChunk = referenceChunkSeconds(referenceDb, more);
    probe.start();
    timer.restart();
    const double cpuBefore = threadCpuSeconds();
    syncWait(dropMore(watcher, more));
    // Until the chunk is listed and queued; its thumbnails come later, through their own batcher.
    const double chunkUiMs = (threadCpuSeconds() - cpuBefore) * 1e3;
    const double chunkSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const double chunkStall = probe.stopMs();
    if (queue->state().tasks.size() != photos + WatcherController::dropChunk)
        qFatal("the chunk was not queued");
    report("chunk", chunkSeconds, referenceChunk, chunkStall, 1, photos);
    out << QStringLiteral("chunk of %1 on the started tab: %2 ms of UI-thread CPU (goal 5)\n")
               .arg(WatcherController::dropChunk)
               .arg(chunkUiMs, 0, 'f', 1);
    coordinator.unregisterTab(hog);
    container.dispose(tabId);

    out << QStringLiteral("peak resident memory during the drop: %1 MB (goal 300)\n")
               .arg(static_cast<double>(dropPeak) / 1024.0, 0, 'f', 0);
    return 0;
}

} // namespace
} // namespace zorvek

int main(int argc, char** argv) {
    QTemporaryDir home;
    zorvek::bench::usePrivateHome(home);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setOrganizationName(QStringLiteral("Zorvek"));
    QCoreApplication::setApplicationName(QStringLiteral("Zorvek Uploader Bench"));
    QGuiApplication app(argc, argv);
    int photos = 50'000;
    const QStringList args = QCoreApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--photos"));
    if (at > 0 && at + 1 < args.size())
        photos = args[at + 1].toInt();
    return zorvek::run(photos);
}
