// Photographs the window's states on the local stack, in the order a user meets them, into one
// folder of PNGs. Each state is reached through the real window and controllers: the login form
// is filled in and sent, tabs are added with the add button, watch folders are watched. Run it
// through scripts/screenshots, which brings the stack up and provides the display.
//
//   zorvek-screenshots --config config/local-stack.json --out docs/screenshots

#include "core/async/sync_wait.h"
#include "core/config/settings_loader.h"
#include "core/logging/log.h"
#include "core/logging/log_handler.h"
#include "features/dashboard/presentation/dashboard_view_model.h"
#include "features/onboarding/controller/onboarding_controller.h"
#include "features/watcher/controller/watcher_controller.h"
#include "features/watcher/data/preset_file_dialogs.h"
#include "features/workspace/controller/workspace_controller.h"
#include "panel_screenshots.h"
#include "screenshot_session.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QProcessEnvironment>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <chrono>
#include <variant>

Q_IMPORT_QML_PLUGIN(ZorvekPlugin)

namespace zorvek::screenshots {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

const QString demoAlbum = u"evt-demo-wedding-lena-marco"_s;

struct Account {
    QString email;
    QString password;
};

// The demo account that `scripts/stack up` seeded, as the stack wrote it into the config.
Account demoAccount(const QString& configFile) {
    QFile file(configFile);
    file.open(QIODevice::ReadOnly);
    const QJsonObject stack = QJsonDocument::fromJson(file.readAll())["stack"_L1].toObject();
    return {stack["demo_email"_L1].toString(), stack["demo_password"_L1].toString()};
}

DashboardViewModel* dashboard(ScreenshotSession& session) {
    QObject* shell = session.window().findChild<QObject*>(u"zorvekApp"_s);
    return shell ? shell->property("dashboard").value<DashboardViewModel*>() : nullptr;
}

int tabCount(ScreenshotSession& session) {
    DashboardViewModel* model = dashboard(session);
    return model ? model->tabs()->count() : -1;
}

// Photos large enough that their resize and upload take a moment.
void writePhotos(const QString& folder, int count) {
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QImage image(4800, 3200, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, image.width(), image.height());
        gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 120, 230));
        gradient.setColorAt(1, QColor::fromHsv((i * 37 + 180) % 360, 160, 90));
        painter.fillRect(image.rect(), gradient);
        painter.end();
        image.save(u"%1/IMG_%2.jpg"_s.arg(folder).arg(1000 + i, 4), "JPEG", 95);
    }
}

// Points the tab at `folder` through the watch-folder chooser and starts it.
void watch(ScreenshotSession& session, const QString& tabId, const QString& folder) {
    PresetFileDialogs dialogs({}, folder);
    session.container().provideFileDialogs(&dialogs);
    const std::shared_ptr<WatcherController> watcher = session.container().watcher(tabId);
    syncWait(watcher->whenRestored(), 10s);
    syncWait(watcher->selectFolder(), 10s);
    session.container().provideFileDialogs(nullptr);
    syncWait(watcher->startWatching(), 30s);
}

// Binds the tab to the demo album under the given names.
void name(ScreenshotSession& session, const QString& tabId, const QString& album,
          const QString& section) {
    WorkspaceController& workspace = session.container().workspaceController();
    syncWait(workspace.updateTabAlbum(tabId, album, QString(), section), 10s);
    syncWait(workspace.updateTabEventTarget(tabId, demoAlbum), 10s);
}

bool login(ScreenshotSession& session) {
    return session.waitForItem(u"loginForm"_s) && (session.settle(), session.shoot(u"login"_s));
}

bool signIn(ScreenshotSession& session, const Account& account) {
    session.setText(u"emailField"_s, account.email);
    session.setText(u"passwordField"_s, account.password);
    session.click(u"loginButton"_s);
    return session.waitForItem(u"tabContent"_s, 30000);
}

// The first sign-in on this machine walks through the tour: each of its four steps, then Done.
bool tour(ScreenshotSession& session) {
    const OnboardingController& onboarding = session.container().onboardingController();
    for (int step = 0; step < 4; ++step) {
        if (!session.waitFor([&] { return onboarding.state().stepIndex == step; }) ||
            !session.waitForItem(u"tourLayer"_s))
            return false;
        session.settle();
        if (!session.shoot(u"tour-step-%1"_s.arg(step + 1)) || !session.click(u"tourNextButton"_s))
            return false;
    }
    return session.waitFor([&] { return !onboarding.state().active; });
}

bool noTabs(ScreenshotSession& session) {
    syncWait(session.container().workspaceController().clearAllTabs(), 10s);
    return session.waitForItem(u"noTabsText"_s) &&
           (session.settle(), session.shoot(u"dashboard-no-tabs"_s));
}

// Seven tabs (more than the window holds): a quiet watched tab (green), a watched tab without an
// album, whose photo therefore fails (red), one uploading (orange, photographed while it
// uploads) and some that are not watched (no dot).
bool tabsWithDots(ScreenshotSession& session) {
    for (int count = 1; count <= 7; ++count) {
        session.click(u"addTabButton"_s);
        if (!session.waitFor([&] { return tabCount(session) == count; }))
            return false;
    }
    const QList<TabListModel::Row> rows = dashboard(session)->tabs()->rows();
    const QString quiet = session.scratch(u"quiet"_s);
    const QString unbound = session.scratch(u"unbound"_s);
    const QString busy = session.scratch(u"busy"_s);
    QDir().mkpath(quiet);
    writePhotos(unbound, 1);
    writePhotos(busy, 12);

    name(session, rows[0].tabId, u"Wedding: Lena & Marco"_s, u"Ceremony"_s);
    name(session, rows[2].tabId, u"Wedding: Lena & Marco"_s, u"Portraits"_s);
    name(session, rows[3].tabId, u"Harbour Run 2025"_s, QString());
    name(session, rows[4].tabId, u"Wedding: Lena & Marco"_s, u"Reception"_s);
    name(session, rows[5].tabId, u"Harbour Run 2025"_s, u"Finish line"_s);
    watch(session, rows[0].tabId, quiet);
    watch(session, rows[1].tabId, unbound);
    if (!session.waitFor(
            [&] { return dashboard(session)->tabs()->rows()[1].dot == TabListModel::Dot::Error; }))
        return false;
    dashboard(session)->selectTab(0);
    watch(session, rows[2].tabId, busy);
    if (!session.waitFor([&] {
            return dashboard(session)->tabs()->rows()[2].dot == TabListModel::Dot::Uploading;
        }))
        return false;
    session.settle(150);
    return session.shoot(u"tabs-overflow-dots"_s);
}

bool profileMenu(ScreenshotSession& session) {
    if (!session.click(u"profileButton"_s) || !session.waitForItem(u"logoutMenuItem"_s))
        return false;
    session.settle();
    const bool shot = session.shoot(u"profile-menu"_s);
    QTest::keyClick(&session.window(), Qt::Key_Escape);
    session.settle();
    return shot;
}

// The watch folder of the tab on show disappears before it is started.
bool errorBanner(ScreenshotSession& session) {
    const QString tabId = dashboard(session)->activeTabId();
    syncWait(session.container().watcher(tabId)->stopWatching(), 10s);
    const QString gone = session.scratch(u"Card 2 (removed)"_s);
    QDir().mkpath(gone);
    PresetFileDialogs dialogs({}, gone);
    session.container().provideFileDialogs(&dialogs);
    syncWait(session.container().watcher(tabId)->selectFolder(), 10s);
    session.container().provideFileDialogs(nullptr);
    QDir(gone).removeRecursively();
    syncWait(session.container().watcher(tabId)->startWatching(), 10s);
    return session.waitForItem(u"tabErrorBanner"_s) &&
           (session.settle(), session.shoot(u"error-banner"_s));
}

int run(const QString& configFile, const QDir& out) {
    // As the program reads it, so the stack's secrets are withheld from the log as well.
    const SettingsResult loaded =
        loadSettings({QCoreApplication::applicationFilePath(), u"--config"_s, configFile},
                     QProcessEnvironment(), QCoreApplication::applicationDirPath());
    if (const auto* error = std::get_if<ConfigError>(&loaded)) {
        consoleLine(error->message);
        return 2;
    }
    ScreenshotSession session(std::get<Settings>(loaded), out);
    if (!session.start()) {
        consoleLine(u"[screenshots] the window did not come up"_s);
        return 1;
    }
    const Account account = demoAccount(configFile);
    const QList<std::pair<const char*, std::function<bool()>>> steps = {
        {"login", [&] { return login(session); }},
        {"sign in", [&] { return signIn(session, account); }},
        // A new user meets the tour first; it holds every other control until it is done.
        {"tour", [&] { return tour(session); }},
        {"album panel and dialogs", [&] { return albumPanelStates(session); }},
        {"dashboard without tabs", [&] { return noTabs(session); }},
        {"tabs with dots", [&] { return tabsWithDots(session); }},
        {"profile menu", [&] { return profileMenu(session); }},
        {"error banner", [&] { return errorBanner(session); }},
    };
    for (const auto& [step, action] : steps) {
        if (!action()) {
            consoleLine(u"[screenshots] failed at: "_s + QString::fromLatin1(step));
            return 1;
        }
    }
    return 0;
}

} // namespace
} // namespace zorvek::screenshots

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    zorvek::installLogging({});
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("config"), QStringLiteral("The local stack's configuration."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("The folder the PNGs go to."),
                      QStringLiteral("folder")});
    parser.process(app);
    if (!parser.isSet(QStringLiteral("config")) || !parser.isSet(QStringLiteral("out"))) {
        zorvek::consoleLine(QStringLiteral("usage: zorvek-screenshots --config FILE --out FOLDER"));
        return 2;
    }
    QDir().mkpath(parser.value(QStringLiteral("out")));
    return zorvek::screenshots::run(parser.value(QStringLiteral("config")),
                                    QDir(parser.value(QStringLiteral("out"))));
}
