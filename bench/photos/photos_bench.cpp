// A tab of N photos (50,000 by default) with thumbnails, shown by the real MainSection over the
// real graph (store, watcher, upload queue, thumbnail cache) in a 1400 x 900 window:
//   - restore: the tab's controllers made and the grid shown, timed until the grid holds every
//     photo and a frame with them has been drawn;
//   - scroll: the grid and the list scrolled down and back up by setting their content position
//     at 3,000 px per second, frame times taken between frameSwapped signals; the grid a second
//     time while six uploads report progress fifty times a second each;
//   - fold: 300 thumbnail results folded into the list at once.
// The reference, in the same run and window size, is a plain GridView / ListView of N solid
// rectangles of the same cell size scrolled the same way. Goals: median frame <= 1.5x and
// longest frame <= 3x the reference's, peak memory <= 400 MB.
//
// Run with Qt's basic render loop and the software scene graph, offscreen or under Xvfb:
//   QT_QPA_PLATFORM=offscreen QSG_RENDER_LOOP=basic QT_QUICK_BACKEND=software
//   bench_photos [--photos N] [--seconds S]
// A top-to-bottom pass over 50,000 photos at 3,000 px/s would take many minutes, so each pass
// scrolls for S seconds (10 by default) down from the top and then back up.

#include "app/app_engine.h"
#include "core/async/sync_wait.h"
#include "core/local/app_database.h"
#include "core/local/upload_record_dao.h"
#include "core/local/upload_records_companion.h"
#include "core/platform/memory_preferences_store.h"
#include "core/platform/sodium_data_protection.h"
#include "features/auth/controller/auth_controller.h"
#include "features/photos/presentation/photo_section_view_model.h"
#include "features/uploader/controller/uploader_controller.h"
#include "features/uploader/uploader_fakes.h"
#include "features/watcher/controller/watcher_controller.h"
#include "features/watcher/data/thumbnail_service.h"
#include "features/watcher/watcher_fakes.h"
#include "features/workspace/controller/workspace_controller.h"
#include "peak_memory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace zorvek {
namespace {

using namespace std::chrono_literals;

QTextStream out(stdout);
constexpr int windowWidth = 1400;
constexpr int windowHeight = 900;
constexpr double pixelsPerSecond = 3000.0;

struct FrameStats {
    double medianMs = 0;
    double longestMs = 0;
    int frames = 0;
};

// Frame intervals of a window, between its frameSwapped signals.
class FrameClock {
public:
    explicit FrameClock(QQuickWindow& window) {
        QObject::connect(&window, &QQuickWindow::frameSwapped, &m_context, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_recording && m_last >= 0)
                m_intervals.push_back(static_cast<double>(now - m_last) / 1e6);
            m_last = now;
        });
        m_clock.start();
    }
    void start() {
        m_intervals.clear();
        m_last = -1;
        m_recording = true;
    }
    FrameStats stop() {
        m_recording = false;
        FrameStats stats;
        stats.frames = static_cast<int>(m_intervals.size());
        if (m_intervals.empty())
            return stats;
        std::vector<double> sorted = m_intervals;
        std::sort(sorted.begin(), sorted.end());
        stats.medianMs = sorted[sorted.size() / 2];
        stats.longestMs = sorted.back();
        return stats;
    }

private:
    QObject m_context;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    bool m_recording = false;
    std::vector<double> m_intervals;
};

// Scrolls `view` (a Flickable) down from the top for `seconds`, then back up as far.
FrameStats scroll(QQuickWindow& window, QQuickItem& view, double seconds,
                  const std::function<void()>& eachTick = {}) {
    FrameClock clock(window);
    view.setProperty("contentY", 0);
    QTest::qWait(200);
    const double maxY = std::max(0.0, view.property("contentHeight").toDouble() - view.height());
    QElapsedTimer elapsed;
    elapsed.start();
    clock.start();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(4);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double t = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
        const double down = std::min(t, seconds);
        const double up = std::max(0.0, t - seconds);
        const double y = std::clamp((down - up) * pixelsPerSecond, 0.0, maxY);
        view.setProperty("contentY", y);
        if (eachTick)
            eachTick();
    });
    ticker.start();
    while (elapsed.nsecsElapsed() < static_cast<qint64>(2 * seconds * 1e9))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ticker.stop();
    return clock.stop();
}

std::unique_ptr<QQuickWindow> load(QQmlEngine& engine, const QByteArray& body,
                                   const QVariantMap& properties) {
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Zorvek\nWindow {\n    id: host\n"
                      "    property PhotoSectionViewModel section\n"
                      "    property int count: 0\n"
                      "    width: " +
                          QByteArray::number(windowWidth) +
                          "; height: " + QByteArray::number(windowHeight) +
                          "; visible: true; color: \"white\"\n" + body + "\n}\n",
                      QUrl(QStringLiteral("qrc:/bench/PhotosBench.qml")));
    if (!component.isReady())
        qFatal("%s", qPrintable(component.errorString()));
    std::unique_ptr<QQuickWindow> window(
        qobject_cast<QQuickWindow*>(component.createWithInitialProperties(properties)));
    if (!window)
        qFatal("%s", qPrintable(component.errorString()));
    if (!QTest::qWaitForWindowExposed(window.get()))
        qFatal("the window was not exposed");
    return window;
}

QQuickItem* findItem(QQuickWindow& window, const char* name) {
    QList<QQuickItem*> queue{window.contentItem()};
    while (!queue.isEmpty()) {
        QQuickItem* item = queue.takeFirst();
        if (item->objectName() == QLatin1String(name))
            return item;
        queue.append(item->childItems());
    }
    qFatal("no item %s", name);
}

void report(const char* what, const FrameStats& ours, const FrameStats& reference) {
    const double medianRatio = ours.medianMs / reference.medianMs;
    const double longestRatio = ours.longestMs / reference.longestMs;
    out << what << ": median " << ours.medianMs << " ms vs " << reference.medianMs << " ms ("
        << medianRatio << "x, goal 1.5x " << (medianRatio <= 1.5 ? "met" : "MISSED")
        << "), longest " << ours.longestMs << " ms vs " << reference.longestMs << " ms ("
        << longestRatio << "x, goal 3x " << (longestRatio <= 3.0 ? "met" : "MISSED") << "), "
        << ours.frames << "/" << reference.frames << " frames\n";
    out.flush();
}

int run(int photos, double seconds) {
    QTemporaryDir dir;
    const AppPaths paths{.documents = dir.filePath(QStringLiteral("Documents")),
                         .temp = dir.filePath(QStringLiteral("tmp")),
                         .data = dir.filePath(QStringLiteral("data"))};
    QDir().mkpath(*paths.documents);
    QDir().mkpath(paths.temp);
    AppContainer::Overrides overrides;
    overrides.preferences = std::make_unique<MemoryPreferencesStore>();
    overrides.dataProtection =
        std::make_unique<SodiumDataProtection>(dir.filePath(QStringLiteral("key")));
    auto uploader = std::make_unique<test::ManualPhotoUploader>();
    test::ManualPhotoUploader& uploads = *uploader;
    overrides.photoUploader = std::move(uploader);
    overrides.albumSettingsSource = std::make_unique<test::ScriptedAlbumSettings>();
    overrides.fileDialogs = std::make_unique<test::ScriptedFileDialogs>();
    overrides.folderWatchSource = std::make_unique<test::FakeFolderWatchSource>();
    AppContainer container(Settings{}, paths, std::move(overrides));

    container.authController().updateUser(
        AuthUser{.uid = QStringLiteral("bench"),
                 .email = QStringLiteral("bench@example.com"),
                 .provider = QStringLiteral("password"),
                 .idToken = QStringLiteral("id"),
                 .refreshToken = QStringLiteral("refresh"),
                 .expiresAt = QDateTime::currentDateTime().addSecs(3600)});
    WorkspaceController& workspace = container.workspaceController();
    syncWait(workspace.whenBuilt(), 60s);
    const QString tabId = workspace.state().value()->tabs.first().tabId;
    syncWait(workspace.updateTabEventTarget(tabId, QStringLiteral("album-1")), 60s);
    syncWait(workspace.updateTabViewMode(tabId, QStringLiteral("grid")), 60s);

    // The tab's photos as the store holds them, each with a cached thumbnail (a link to one of
    // eight real ones), so that the restore asks for thumbnails and finds them made.
    out << "seeding " << photos << " photos...\n";
    out.flush();
    const QString shoot = dir.filePath(QStringLiteral("shoot"));
    QDir().mkpath(shoot);
    QStringList samples;
    for (int i = 0; i < 8; ++i) {
        QImage image(300, 356, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 45, 120, 200));
        samples << dir.filePath(QStringLiteral("sample-%1.jpg").arg(i));
        image.save(samples.last(), "JPEG", 85);
    }
    ThumbnailService& thumbnails = container.thumbnailService();
    std::vector<UploadRecordsCompanion> batch;
    for (int i = 0; i < photos; ++i) {
        const QString path = shoot + QStringLiteral("/IMG_%1.jpg").arg(i, 6, 10, QChar(u'0'));
        const QString cached = thumbnails.cacheFileFor(path);
        if (i == 0)
            QDir().mkpath(QFileInfo(cached).path());
        QFile::link(samples[i % samples.size()], cached);
        batch.push_back({.filePath = path,
                         .tabId = tabId,
                         .fileName = QFileInfo(path).fileName(),
                         .status = QStringLiteral("pending"),
                         .detectedAt = qint64{1'000'000} + i});
        if (batch.size() == 5000 || i == photos - 1) {
            syncWait(container.database().uploadRecordDao().upsertRecords(std::move(batch)), 60s);
            batch.clear();
        }
    }

    QQmlEngine engine;
    prepareEngine(engine);
    bench::resetPeakRss();

    // Restore and show.
    QElapsedTimer restore;
    restore.start();
    PhotoSectionViewModel section(container, tabId);
    auto window = load(engine, "MainSection { anchors.fill: parent; section: host.section }",
                       {{QStringLiteral("section"), QVariant::fromValue(&section)}});
    while (section.totalCount() < photos)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QSignalSpy swapped(window.get(), &QQuickWindow::frameSwapped);
    swapped.wait(2000);
    out << "restore and show the grid: " << restore.elapsed() << " ms for " << photos
        << " photos\n";
    auto thumbnailsIn = [&] {
        const WatcherState* state = container.watcher(tabId)->state().value();
        return state && std::all_of(state->files.cbegin(), state->files.cend(),
                                    [](const DetectedFile& f) { return f.thumbnailPath; });
    };
    while (!thumbnailsIn())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    out << "thumbnails of every photo folded in after " << restore.elapsed() << " ms\n";
    out.flush();

    // The reference: plain views of solid rectangles of the same cells.
    auto reference = load(engine, R"(
        property bool grid: true
        GridView {
            objectName: "referenceGrid"
            readonly property int columns: Math.max(1, Math.ceil(width / 296))
            anchors.fill: parent; anchors.topMargin: 60
            visible: host.grid
            model: host.grid ? host.count : 0
            cellWidth: width / columns; cellHeight: cellWidth * 44 / 37
            delegate: Rectangle { width: GridView.view.cellWidth; height: GridView.view.cellHeight; color: "#4080C0" }
        }
        ListView {
            objectName: "referenceList"
            anchors.fill: parent; anchors.topMargin: 60
            visible: !host.grid
            model: host.grid ? 0 : host.count
            delegate: Rectangle { width: ListView.view.width; height: 76; color: "#4080C0" }
        })",
                          {{QStringLiteral("count"), photos}});
    reference->hide();

    auto measure = [&](bool grid, const std::function<void()>& eachTick) {
        reference->setProperty("grid", grid);
        reference->show();
        if (!QTest::qWaitForWindowExposed(reference.get()))
            qFatal("the reference window was not exposed");
        const FrameStats ref = scroll(
            *reference, *findItem(*reference, grid ? "referenceGrid" : "referenceList"), seconds);
        reference->hide();
        section.setViewMode(grid ? QStringLiteral("grid") : QStringLiteral("list"));
        while (section.viewMode() != (grid ? QStringLiteral("grid") : QStringLiteral("list")))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qFatal("the window was not exposed");
        const FrameStats ours = scroll(
            *window, *findItem(*window, grid ? "photoGrid" : "photoList"), seconds, eachTick);
        window->hide();
        return std::pair{ours, ref};
    };

    window->hide();
    auto [grid, gridReference] = measure(true, {});
    report("scroll the grid", grid, gridReference);
    auto [list, listReference] = measure(false, {});
    report("scroll the list", list, listReference);

    // Six uploads reporting progress while the grid scrolls.
    // Twelve photos queued, six of them uploading. (Starting the tab would queue all of them,
    // which measures the queue, not the view.)
    const QList<DetectedFile> queued = container.watcher(tabId)->state().value()->files.mid(0, 12);
    for (const DetectedFile& photo : queued)
        container.uploader(tabId)->enqueue(photo);
    while (uploads.calls.size() < 6)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    int tick = 0;
    QElapsedTimer lastTick;
    lastTick.start();
    auto progress = [&] {
        if (lastTick.elapsed() < 20)
            return;
        lastTick.restart();
        ++tick;
        for (std::size_t i = 0; i < 6; ++i)
            uploads.calls[i].progress(static_cast<double>(tick % 100) / 100.0);
    };
    QSignalSpy progressRows(section.photos(), &QAbstractItemModel::dataChanged);
    auto [busy, busyReference] = measure(true, progress);
    report("scroll the grid, 6 uploads ticking at 50 Hz", busy, busyReference);
    // Adjacent rows changed together arrive as one range; count the rows each range covers.
    qint64 rowUpdates = 0;
    for (const QList<QVariant>& args : std::as_const(progressRows))
        rowUpdates += args[1].toModelIndex().row() - args[0].toModelIndex().row() + 1;
    out << "  progress reaching the list: " << rowUpdates << " row updates for " << tick
        << " ticks of 6 uploads over " << 2 * seconds << " s ("
        << static_cast<double>(rowUpdates) / 6 / (2 * seconds) << " per photo per second)\n";

    // 300 thumbnail results at once, folded in by key.
    QList<DetectedFile> shown = section.photos()->photos();
    for (int i = 0; i < 300; ++i) {
        const qsizetype row = (static_cast<qsizetype>(i) * shown.size()) / 300;
        shown[row] = shown[row].copyWith({.thumbnailPath = samples[(i + 1) % samples.size()]});
    }
    QSignalSpy folded(section.photos(), &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(section.photos(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(section.photos(), &QAbstractItemModel::modelReset);
    QElapsedTimer fold;
    fold.start();
    section.photos()->setPhotos(shown);
    out << "fold 300 thumbnail results into " << photos
        << " rows: " << static_cast<double>(fold.nsecsElapsed()) / 1e6 << " ms, " << folded.size()
        << " dataChanged, " << inserted.size() << " inserts, " << reset.size() << " resets\n";

    const double peakMb = static_cast<double>(bench::peakRssKiB()) / 1024;
    out << "peak memory: " << peakMb << " MB (goal 400 MB " << (peakMb <= 400 ? "met" : "MISSED")
        << ")\n";
    out.flush();
    uploads.failAllOpen();
    container.disposeAllTabs();
    while (container.uploadSlotCoordinator().activeTotal() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return 0;
}

} // namespace
} // namespace zorvek

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // Per-photo lines of the controllers would cost more than what is measured.
    QLoggingCategory::setFilterRules(QStringLiteral("zorvek.*.info=false"));
    int photos = 50000;
    double seconds = 10;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--photos"))
            photos = args[i + 1].toInt();
        if (args[i] == QLatin1String("--seconds"))
            seconds = args[i + 1].toDouble();
    }
    return zorvek::run(photos, seconds);
}
