// Photographs the window's states on the local stack, in the order a user meets them, into one
// folder of PNGs. Each state is reached through the real window and controllers: the login form
// is filled in and sent, tabs are added with the add button, watch folders are watched. Run it
// through scripts/screenshots, which brings the stack up and provides the display.
//
//   zorvek-screenshots --config config/local-stack.json --out docs/screenshots

#include "app/item_tree.h"
#include "core/async/sync_wait.h"
#include "core/config/settings_loader.h"
#include "core/logging/log.h"
#include "core/logging/log_handler.h"
#include "features/dashboard/presentation/dashboard_view_model.h"
#include "features/onboarding/controller/onboarding_controller.h"
#include "features/photos/presentation/photo_section_view_model.h"
#include "features/photos/presentation/tab_uploads_view_model.h"
#include "features/watcher/controller/watcher_controller.h"
#include "features/watcher/data/preset_file_dialogs.h"
#include "features/workspace/controller/workspace_controller.h"
#include "panel_screenshots.h"
#include "screenshot_session.h"
#include "update_screenshots.h"

#include <QCommandLineParser>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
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
QStringList writePhotos(const QString& folder, int count, int firstNumber = 1000) {
    QStringList paths;
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        // A plain scene of flat colours (sky, sun, ground): gradients would have to be reduced
        // to 256 colours to fit a screenshot's budget, which bands them badly.
        QImage image(4800, 3200, QImage::Format_RGB32);
        const int hue = (i * 37) % 360;
        image.fill(QColor::fromHsv(hue, 90, 235));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromHsv((hue + 40) % 360, 150, 250));
        painter.drawEllipse(QPoint(3400 - (i % 5) * 500, 900), 520, 520);
        painter.setBrush(QColor::fromHsv((hue + 180) % 360, 120, 120));
        painter.drawRect(0, 2000 + (i % 4) * 150, image.width(), image.height());
        painter.end();
        paths.append(u"%1/IMG_%2.jpg"_s.arg(folder).arg(firstNumber + i, 4));
        image.save(paths.last(), "JPEG", 95);
    }
    return paths;
}

// Points the tab at `folder` through the watch-folder chooser.
void chooseFolder(ScreenshotSession& session, const QString& tabId, const QString& folder) {
    PresetFileDialogs dialogs({}, folder);
    session.container().provideFileDialogs(&dialogs);
    const std::shared_ptr<WatcherController> watcher = session.container().watcher(tabId);
    syncWait(watcher->whenRestored(), 10s);
    syncWait(watcher->selectFolder(), 10s);
    session.container().provideFileDialogs(nullptr);
}

// Points the tab at `folder` and starts it.
void watch(ScreenshotSession& session, const QString& tabId, const QString& folder) {
    chooseFolder(session, tabId, folder);
    syncWait(session.container().watcher(tabId)->startWatching(), 30s);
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

PhotoSectionViewModel* photoSection(ScreenshotSession& session) {
    QQuickItem* section = session.find(u"mainSection"_s);
    return section ? section->property("section").value<PhotoSectionViewModel*>() : nullptr;
}

// The popup named `objectName` that the tab on show holds (popups are no items of the tree).
QObject* tabPopup(ScreenshotSession& session, const QString& objectName) {
    QQuickItem* content = session.find(u"tabContent"_s);
    return content ? content->findChild<QObject*>(objectName) : nullptr;
}

// Clicks the check mark of the list's row `index`.
bool clickCheckMark(ScreenshotSession& session, int index) {
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(session.find(u"photoList"_s), "itemAtIndex",
                              Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
    QQuickItem* mark = item ? findItemInTree(item, u"checkMark"_s) : nullptr;
    if (mark == nullptr)
        return false;
    session.window().grabWindow();
    const QPointF centre = mark->mapToScene(QPointF(mark->width() / 2, mark->height() / 2));
    QTest::mouseClick(&session.window(), Qt::LeftButton, {}, centre.toPoint());
    return true;
}

// A new tab, on show: no album, no folder, no photos.
bool panelWithoutAlbum(ScreenshotSession& session) {
    // The strip is full and scrolled, so its add button may lie beyond the window's edge.
    const int count = tabCount(session);
    dashboard(session)->addTab();
    if (!session.waitFor([&] {
            return tabCount(session) == count + 1 &&
                   dashboard(session)->activeTabId() ==
                       dashboard(session)->tabs()->rows().last().tabId;
        }))
        return false;
    session.settle();
    return session.shoot(u"panel-no-album"_s);
}

// The tab gets its album, two dropped photos and a watch folder. The dropped photos are moved
// away from their folder afterwards, so they will fail.
bool panelWithAlbumAndFolder(ScreenshotSession& session) {
    const QString tabId = dashboard(session)->activeTabId();
    const QString folder = session.scratch(u"Ceremony card"_s);
    writePhotos(folder, 16);
    const QStringList dropped = writePhotos(session.scratch(u"Card 3"_s), 2, 2001);
    name(session, tabId, u"Wedding: Lena & Marco"_s, u"Ceremony"_s);
    const std::shared_ptr<WatcherController> watcher = session.container().watcher(tabId);
    syncWait(watcher->whenRestored(), 10s);
    syncWait(watcher->switchAlbum(demoAlbum), 10s);
    syncWait(watcher->addDroppedFiles(dropped), 10s);
    chooseFolder(session, tabId, folder);
    // The folder is listed as soon as it is chosen.
    if (!session.waitFor([&] { return photoSection(session)->totalCount() == 18; }))
        return false;
    session.settle(1000);
    const bool shot = session.shoot(u"panel-album-watch-folder"_s);
    return shot && QDir(session.scratch(u"Card 3"_s)).removeRecursively();
}

// Started through the panel's button: every photo is listed as uploading.
bool watching(ScreenshotSession& session) {
    if (!session.click(u"onboarding.startUpload"_s) ||
        !session.waitFor([&] { return photoSection(session)->isWatching(); }) ||
        !session.waitFor([&] { return photoSection(session)->totalCount() == 18; }))
        return false;
    session.settle(300);
    return session.shoot(u"panel-watching"_s);
}

// Part of the photos are up, the rest still on their way.
bool progressCard(ScreenshotSession& session) {
    const TabUploadsViewModel* uploads = photoSection(session)->uploads();
    if (!session.waitFor([&] { return uploads->done() >= 4 && uploads->active() >= 4; }, 120000))
        return false;
    session.settle(150);
    return session.shoot(u"progress-card"_s);
}

// Everything has been tried; the damaged two failed.
bool failureBar(ScreenshotSession& session) {
    const TabUploadsViewModel* uploads = photoSection(session)->uploads();
    if (!session.waitFor([&] { return uploads->active() == 0; }, 300000) ||
        !session.waitForItem(u"uploadErrorSnackbar"_s))
        return false;
    session.settle();
    const bool shot = session.shoot(u"failure-bar"_s);
    return shot && session.click(u"snackbarClose"_s);
}

bool gridAndList(ScreenshotSession& session) {
    if (!session.click(u"gridViewSwitch"_s) || !session.waitForItem(u"photoGrid"_s))
        return false;
    session.settle(1500);
    if (!session.shoot(u"photos-grid"_s))
        return false;
    if (!session.click(u"listViewSwitch"_s) || !session.waitForItem(u"photoList"_s))
        return false;
    session.settle(1000);
    return session.shoot(u"photos-list"_s);
}

// Three photos selected, then the question before they are removed.
bool selectionAndDeleteDialog(ScreenshotSession& session) {
    for (int index : {0, 2, 3})
        if (!clickCheckMark(session, index))
            return false;
    if (!session.waitForItem(u"deleteButton"_s))
        return false;
    session.settle();
    if (!session.shoot(u"selection-delete-pill"_s) || !session.click(u"deleteButton"_s))
        return false;
    QObject* dialog = tabPopup(session, u"deleteDialog"_s);
    if (!dialog || !session.waitFor([&] { return dialog->property("opened").toBool(); }))
        return false;
    session.settle();
    const bool shot = session.shoot(u"delete-dialog"_s);
    QMetaObject::invokeMethod(dialog, "close");
    photoSection(session)->handleSelectAll(false);
    session.settle();
    return shot;
}

// Files dragged from the system over the window.
bool dropVeil(ScreenshotSession& session) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(session.scratch(u"busy/IMG_1000.jpg"_s))});
    const QPoint point(session.window().width() / 2, session.window().height() / 2);
    QDragEnterEvent enter(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&session.window(), &enter);
    if (!session.waitForItem(u"dropVeil"_s))
        return false;
    session.settle();
    const bool shot = session.shoot(u"drop-veil"_s);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&session.window(), &leave);
    session.settle();
    return shot;
}

bool storageFullDialog(ScreenshotSession& session) {
    QObject* dialog = tabPopup(session, u"storageFullDialog"_s);
    if (!dialog)
        return false;
    QMetaObject::invokeMethod(dialog, "open");
    if (!session.waitFor([&] { return dialog->property("opened").toBool(); }))
        return false;
    session.settle();
    const bool shot = session.shoot(u"storage-full-dialog"_s);
    QMetaObject::invokeMethod(dialog, "close");
    return shot;
}

int run(const QString& configFile, const QDir& out, const QString& only) {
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
        {"panel without album", [&] { return panelWithoutAlbum(session); }},
        {"panel with album and folder", [&] { return panelWithAlbumAndFolder(session); }},
        {"watching", [&] { return watching(session); }},
        {"progress card", [&] { return progressCard(session); }},
        {"failure bar", [&] { return failureBar(session); }},
        {"grid and list", [&] { return gridAndList(session); }},
        {"selection and delete dialog", [&] { return selectionAndDeleteDialog(session); }},
        {"drop veil", [&] { return dropVeil(session); }},
        {"storage-full dialog", [&] { return storageFullDialog(session); }},
        {"update dialog", [&] { return updateDialogStates(session, configFile); }},
    };
    // With --only, the window's way in (login, sign-in, tour) and then that step alone.
    const QStringList wayIn = {u"login"_s, u"sign in"_s, u"tour"_s};
    for (const auto& [step, action] : steps) {
        const QString stepName = QString::fromLatin1(step);
        if (!only.isEmpty() && !wayIn.contains(stepName) && stepName != only)
            continue;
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
    parser.addOption({QStringLiteral("only"),
                      QStringLiteral("Only this step (for example \"update dialog\") after "
                                     "signing in."),
                      QStringLiteral("step")});
    parser.process(app);
    if (!parser.isSet(QStringLiteral("config")) || !parser.isSet(QStringLiteral("out"))) {
        zorvek::consoleLine(QStringLiteral("usage: zorvek-screenshots --config FILE --out FOLDER"));
        return 2;
    }
    QDir().mkpath(parser.value(QStringLiteral("out")));
    return zorvek::screenshots::run(parser.value(QStringLiteral("config")),
                                    QDir(parser.value(QStringLiteral("out"))),
                                    parser.value(QStringLiteral("only")));
}
