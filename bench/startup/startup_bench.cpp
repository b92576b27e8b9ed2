// Start-up of the window, each figure a ratio to a bare Qt Quick window (one Rectangle) started
// the same way in the same run: a child process of this program, timed from its start to the
// first frame that shows what is measured.
//   - dashboard: a stored session and a workspace of N tabs, one holding P photos (files on disk,
//     rows in the store); the first frame showing the tab content. Goal: at most 3x the bare
//     window. Afterwards, the UI thread's longest stall until every tab is restored (goal: 50 ms)
//     and the process's peak resident memory.
//   - login: no session; the first frame showing the login form. Goal: at most 2x.
// The child builds the window exactly as the program's entry does (settings, container, engine,
// Main.qml); the gateway points at a closed port, so the profile read fails at once.
//
//   bench_startup [--tabs N] [--photos P] [--rounds R]

#include "app/app_engine.h"
#include "app/item_tree.h"
#include "core/async/sync_wait.h"
#include "core/local/app_database.h"
#include "core/local/tab_dao.h"
#include "core/local/tabs_companion.h"
#include "core/local/upload_record_dao.h"
#include "core/local/upload_records_companion.h"
#include "features/app_container/app_container.h"
#include "features/auth/data/auth_repository.h"
#include "features/watcher/controller/watcher_controller.h"
#include "features/workspace/controller/workspace_controller.h"
#include "peak_memory.h"
#include "small_jpeg.h"
#include "stall_probe.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QUuid>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>
#include <chrono>

Q_IMPORT_QML_PLUGIN(ZorvekPlugin)

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

QTextStream out(stdout);
const QString accountId = u"bench-account"_s;

AppPaths pathsIn(const QString& dir) {
    return AppPaths{
        .documents = dir + u"/Documents"_s, .temp = dir + u"/tmp"_s, .data = dir + u"/data"_s};
}

// A gateway nobody answers: a port that was free a moment ago.
Settings offlineSettings() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const QString base = u"http://127.0.0.1:%1"_s.arg(probe.serverPort());
    probe.close();
    Settings settings;
    settings.service.gatewayBaseUrl = QUrl(base);
    settings.firebase.identityToolkitBaseUrl = QUrl(base + u"/identitytoolkit"_s);
    settings.firebase.secureTokenBaseUrl = QUrl(base + u"/securetoken"_s);
    return settings;
}

// --- the children -------------------------------------------------------------------------------

// Prints "frame" once a frame has been shown in which `ready` holds, then runs `after`.
void reportFirstFrame(QQuickWindow* window, std::function<bool()> ready,
                      std::function<void()> after) {
    auto done = std::make_shared<bool>(false);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [=] {
        if (*done || !ready())
            return;
        *done = true;
        out << "frame" << Qt::endl;
        QTimer::singleShot(0, window, after);
    });
}

int runBare() {
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nWindow { width: 1280; height: 800; visible: true\n"
                    "Rectangle { anchors.fill: parent; color: \"white\" } }\n");
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    reportFirstFrame(
        window, [] { return true; }, [] { QCoreApplication::exit(0); });
    return QGuiApplication::exec();
}

bool everyTabRestored(AppContainer& container) {
    const WorkspaceState* workspace = container.workspaceController().state().value();
    if (!workspace)
        return false;
    for (const TabModel& tab : workspace->tabs)
        if (!container.watcher(tab.tabId)->state().hasData())
            return false;
    return true;
}

// The program's window on the data in `dir`; `screen` is "tabContent" or "loginForm".
int runApp(const QString& dir, const QString& screen) {
    AppContainer container(offlineSettings(), pathsIn(dir));
    QQmlApplicationEngine engine;
    QQuickWindow* window = loadMainWindow(engine, container);
    if (!window)
        return 1;
    bench::StallProbe probe;
    QTimer poll;
    const auto shown = [&] {
        QQuickItem* item = findItemInTree(window->contentItem(), screen);
        return item != nullptr && item->isVisible();
    };
    reportFirstFrame(window, shown, [&] {
        if (screen != u"tabContent"_s) {
            out << "peak " << bench::peakRssKiB() << Qt::endl;
            QCoreApplication::exit(0);
            return;
        }
        probe.start();
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!everyTabRestored(container))
                return;
            poll.stop();
            out << "stall " << probe.stopMs() << Qt::endl;
            out << "peak " << bench::peakRssKiB() << Qt::endl;
            QCoreApplication::exit(0);
        });
        poll.start(20);
    });
    return QGuiApplication::exec();
}

// --- the data -----------------------------------------------------------------------------------

// A stored session (valid for a day) and `tabs` tabs, the first holding `photos` photos.
void prepareWorkspace(const QString& dir, int tabs, int photos) {
    const AppPaths paths = pathsIn(dir);
    QDir().mkpath(*paths.documents);
    QDir().mkpath(paths.temp);
    AppContainer container(offlineSettings(), paths);
    container.authRepository().persistSession(
        AuthUser{.uid = accountId,
                 .email = u"bench@zorvek.test"_s,
                 .provider = u"password"_s,
                 .idToken = u"bench-id-token"_s,
                 .refreshToken = u"bench-refresh-token"_s,
                 .expiresAt = QDateTime::currentDateTime().addDays(1)});
    QString busyTab;
    for (int i = 0; i < tabs; ++i) {
        const QString tabId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        busyTab = busyTab.isEmpty() ? tabId : busyTab;
        syncWait(container.database().tabDao().insertTab(
                     TabsCompanion{.tabId = tabId,
                                   .accountId = accountId,
                                   .albumName = u"Album %1"_s.arg(i + 1),
                                   .createdAt = qint64{1'700'000'000'000} + i}),
                 30s);
    }
    const QByteArray jpeg = bench::smallJpeg();
    std::vector<UploadRecordsCompanion> records;
    records.reserve(static_cast<std::size_t>(photos));
    for (int i = 0; i < photos; ++i) {
        const QString folder = u"%1/photos/%2CANON"_s.arg(dir).arg(100 + i / 1000);
        if (i % 1000 == 0)
            QDir().mkpath(folder);
        const QString name = u"IMG_%1.JPG"_s.arg(i, 6, 10, QChar(u'0'));
        QFile file(folder + u"/"_s + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
            qFatal("cannot write the photos");
        records.push_back(UploadRecordsCompanion{.filePath = folder + u"/"_s + name,
                                                 .tabId = busyTab,
                                                 .fileName = name,
                                                 .status = u"pending"_s,
                                                 .detectedAt = qint64{1'700'000'000'000} + i});
    }
    syncWait(container.database().uploadRecordDao().upsertRecords(std::move(records)), 300s);
}

// --- the parent ---------------------------------------------------------------------------------

struct ChildRun {
    double frameMs = -1;
    double stallMs = -1;
    qint64 peakKiB = -1;
};

ChildRun runChild(const QStringList& arguments) {
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setStandardErrorFile(QProcess::nullDevice());
    ChildRun run;
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    QByteArray pending;
    while (child.state() != QProcess::NotRunning || child.bytesAvailable() > 0) {
        child.waitForReadyRead(100);
        pending += child.readAllStandardOutput();
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (line == "frame")
                run.frameMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            else if (line.startsWith("stall "))
                run.stallMs = line.mid(6).toDouble();
            else if (line.startsWith("peak "))
                run.peakKiB = line.mid(5).toLongLong();
        }
        if (clock.elapsed() > 300'000) {
            child.kill();
            break;
        }
    }
    child.waitForFinished();
    return run;
}

// The run with the median first frame; the other figures come from that run.
ChildRun median(QList<ChildRun> runs) {
    std::sort(runs.begin(), runs.end(),
              [](const ChildRun& a, const ChildRun& b) { return a.frameMs < b.frameMs; });
    return runs[runs.size() / 2];
}

void report(const QString& what, const ChildRun& run, double bareMs, double goal) {
    const double ratio = run.frameMs / bareMs;
    out << u"%1: first frame %2 ms = %3x the bare window (%4 ms); goal <= %5x: %6"_s.arg(what)
               .arg(run.frameMs, 0, 'f', 1)
               .arg(ratio, 0, 'f', 2)
               .arg(bareMs, 0, 'f', 1)
               .arg(goal)
               .arg(run.frameMs > 0 && ratio <= goal ? u"met"_s : u"NOT met"_s)
        << Qt::endl;
}

int runParent(int tabs, int photos, int rounds) {
    QTemporaryDir withSession;
    QTemporaryDir withoutSession;
    out << u"preparing %1 tabs, one with %2 photos..."_s.arg(tabs).arg(photos) << Qt::endl;
    prepareWorkspace(withSession.path(), tabs, photos);
    // Interleaved, so that caches warming up over the run favour none of the three.
    QList<ChildRun> bareRuns;
    QList<ChildRun> dashboardRuns;
    QList<ChildRun> loginRuns;
    for (int round = 0; round < rounds; ++round) {
        bareRuns << runChild({u"--child"_s, u"bare"_s});
        dashboardRuns << runChild({u"--child"_s, u"app"_s, withSession.path(), u"tabContent"_s});
        loginRuns << runChild({u"--child"_s, u"app"_s, withoutSession.path(), u"loginForm"_s});
    }
    const ChildRun bare = median(bareRuns);
    const ChildRun dashboard = median(dashboardRuns);
    const ChildRun login = median(loginRuns);
    if (bare.frameMs <= 0 || dashboard.frameMs <= 0 || login.frameMs <= 0) {
        out << "a child did not show its first frame" << Qt::endl;
        return 1;
    }
    report(u"dashboard (stored session)"_s, dashboard, bare.frameMs, 3);
    out << u"dashboard: longest UI stall while the tabs restore %1 ms; goal <= 50 ms: %2"_s
               .arg(dashboard.stallMs, 0, 'f', 1)
               .arg(dashboard.stallMs >= 0 && dashboard.stallMs <= 50 ? u"met"_s : u"NOT met"_s)
        << Qt::endl;
    out << u"dashboard: peak resident memory %1 MiB"_s.arg(dashboard.peakKiB / 1024) << Qt::endl;
    report(u"login (no session)"_s, login, bare.frameMs, 2);
    out << u"login: peak resident memory %1 MiB"_s.arg(login.peakKiB / 1024) << Qt::endl;
    return 0;
}

} // namespace
} // namespace zorvek

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("child"), QStringLiteral("internal"), QStringLiteral("mode")});
    parser.addOption({QStringLiteral("tabs"), QStringLiteral("tabs"), QStringLiteral("N"),
                      QStringLiteral("10")});
    parser.addOption({QStringLiteral("photos"), QStringLiteral("photos of the first tab"),
                      QStringLiteral("P"), QStringLiteral("50000")});
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("runs per figure"),
                      QStringLiteral("R"), QStringLiteral("3")});
    parser.process(app);
    if (parser.value(QStringLiteral("child")) == QStringLiteral("bare"))
        return zorvek::runBare();
    if (parser.value(QStringLiteral("child")) == QStringLiteral("app"))
        return zorvek::runApp(parser.positionalArguments().value(0),
                              parser.positionalArguments().value(1));
    return zorvek::runParent(parser.value(QStringLiteral("tabs")).toInt(),
                             parser.value(QStringLiteral("photos")).toInt(),
                             parser.value(QStringLiteral("rounds")).toInt());
}
