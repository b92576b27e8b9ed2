/*
 * Builds a real AppContainer in a temporary folder, with fakes in place of preferences, uploader,
 * album settings, file dialogs, folder watching and the browser. It signs in an account and waits
 * until the workspace has built its single tab and that tab's watcher has restored. Helpers then
 * give the tab an album, drop photo files on it, start watching, make view models on first use,
 * and host QML in a window where items are found and clicked. Steps that change state end with
 * settle() or waitFor(), because the view model folds changes in on a timer. TearDown releases the
 * window, the engine and the view models before the container, and first disposes the tabs and
 * fails the open uploads.
 */
#include "photo_section_fixture.h"

#include "app/app_engine.h"
#include "core/async/sync_wait.h"
#include "core/platform/memory_preferences_store.h"
#include "core/platform/sodium_data_protection.h"
#include "features/auth/controller/auth_controller.h"
#include "features/watcher/watcher_fakes.h"
#include "features/workspace/controller/workspace_controller.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QSet>
#include <QTest>

#include <chrono>

namespace zorvek::test {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

void PhotoSectionFixture::SetUp() {
    ASSERT_TRUE(dir.isValid());
    const AppPaths paths{.documents = dir.filePath(u"Documents"_s),
                         .temp = dir.filePath(u"tmp"_s),
                         .data = dir.filePath(u"data"_s)};
    // documents is dereferenced here, so it must hold a value. The shoot folder is where addPhotos
    // writes its files.
    QDir().mkpath(*paths.documents);
    QDir().mkpath(paths.temp);
    QDir().mkpath(dir.filePath(u"shoot"_s));
    Settings settings;
    settings.service.webDashboardUrl = QUrl(u"https://dashboard.test/dashboard"_s);
    AppContainer::Overrides overrides;
    overrides.preferences = std::make_unique<MemoryPreferencesStore>();
    overrides.dataProtection = std::make_unique<SodiumDataProtection>(dir.filePath(u"key"_s));
    auto uploader = std::make_unique<ManualPhotoUploader>();
    // The container owns the uploader and the browser once they are moved in. These raw pointers
    // stay valid only until container.reset().
    uploads = uploader.get();
    overrides.photoUploader = std::move(uploader);
    overrides.albumSettingsSource = std::make_unique<ScriptedAlbumSettings>();
    overrides.fileDialogs = std::make_unique<ScriptedFileDialogs>();
    overrides.folderWatchSource = std::make_unique<FakeFolderWatchSource>();
    auto recording = std::make_unique<RecordingBrowser>();
    browser = recording.get();
    overrides.browser = std::move(recording);
    container = std::make_unique<AppContainer>(settings, paths, std::move(overrides));

    AuthController& auth = container->authController();
    // Waits up to 5 s for the initial auth state to finish loading, and only then signs in the
    // account.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !auth.state().isLoading(); }, 5000));
    auth.updateUser(AuthUser{.uid = u"acct"_s,
                             .email = u"acct@example.com"_s,
                             .provider = u"password"_s,
                             .idToken = u"id-1"_s,
                             .refreshToken = u"refresh"_s,
                             .expiresAt = QDateTime::currentDateTime().addSecs(3600)});
    WorkspaceController& workspace = container->workspaceController();
    syncWait(workspace.whenBuilt(), 30s);
    ASSERT_TRUE(workspace.state().hasData());
    // The signed-in workspace must hold exactly one tab; its id is what every helper uses.
    ASSERT_EQ(workspace.state().value()->tabs.size(), 1);
    tabId = workspace.state().value()->tabs.first().tabId;
    // The watcher must have restored before tests drop files or start watching.
    syncWait(container->watcher(tabId)->whenRestored(), 30s);
}

void PhotoSectionFixture::TearDown() {
    // The order of releases matters. The window was made by the engine, the QML holds pointers to
    // the view models, and the view models were built on the container, so each goes before what
    // it depends on.
    window.reset();
    engine.reset();
    viewModel.reset();
    dropViewModel.reset();
    if (container) {
        // Uploads still running hold the container's slot coordinator: let them end first.
        container->disposeAllTabs();
        // The fake's pending calls would otherwise never end. Failing them lets the active slot
        // total reach 0 within 5 s.
        uploads->failAllOpen();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return container->uploadSlotCoordinator().activeTotal() == 0; }, 5000));
    }
    container.reset();
}

void PhotoSectionFixture::chooseAlbum() {
    // The album, the event target and the watcher's switch run one after another, each waited on
    // for up to 30 s.
    syncWait(container->workspaceController().updateTabAlbum(tabId, u"Wedding"_s, u"s1"_s,
                                                             u"Ceremony"_s),
             30s);
    syncWait(container->workspaceController().updateTabEventTarget(tabId, u"album-1"_s), 30s);
    syncWait(container->watcher(tabId)->switchAlbum(u"album-1"_s), 30s);
}

QStringList PhotoSectionFixture::addPhotos(int count) {
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        // photoNumber keeps counting across calls, so names never repeat: eight photos are
        // IMG_1..IMG_8, and the next call starts at IMG_9.
        const QString path =
            QDir::toNativeSeparators(dir.filePath(u"shoot/IMG_%1.jpg"_s.arg(++photoNumber)));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Each file holds 2048 bytes. The QFile closes when it leaves scope at the end of each
        // pass, before the files are dropped.
        file.write(QByteArray(2048, 'x'));
        paths.append(path);
    }
    syncWait(container->watcher(tabId)->addDroppedFiles(paths), 30s);
    settle();
    return paths;
}

void PhotoSectionFixture::startWatching() {
    syncWait(container->watcher(tabId)->startWatching(), 30s);
    settle();
}

PhotoSectionViewModel& PhotoSectionFixture::section() {
    if (!viewModel)
        viewModel = std::make_unique<PhotoSectionViewModel>(*container, tabId);
    return *viewModel;
}

DropTargetViewModel& PhotoSectionFixture::dropTarget() {
    if (!dropViewModel)
        dropViewModel = std::make_unique<DropTargetViewModel>(*container);
    return *dropViewModel;
}

void PhotoSectionFixture::show(const QByteArray& body, int width, int height) {
    // The old window must go before the engine that created it is replaced.
    window.reset();
    engine = std::make_unique<QQmlEngine>();
    prepareEngine(*engine);
    QQmlComponent qml(engine.get());
    // The QML source is put together here. With the defaults it reads "width: 1000; height: 700;
    // visible: true; ...", and body is placed inside the Window.
    qml.setData("import QtQuick\nimport Zorvek\n"
                "Window {\n"
                "    id: host\n"
                "    required property PhotoSectionViewModel section\n"
                "    required property DropTargetViewModel drop\n"
                "    width: " +
                    QByteArray::number(width) + "; height: " + QByteArray::number(height) +
                    "; visible: true; color: \"white\"\n" + body + "\n}\n",
                QUrl(u"qrc:/tests/PhotoSection.qml"_s));
    ASSERT_TRUE(qml.isReady()) << qml.errorString().toStdString();
    // Fills the Window's required section and drop properties. The cast gives null if the root is
    // no QQuickWindow, which the next assertion reports.
    window.reset(qobject_cast<QQuickWindow*>(
        qml.createWithInitialProperties({{u"section"_s, QVariant::fromValue(&section())},
                                         {u"drop"_s, QVariant::fromValue(&dropTarget())}})));
    ASSERT_NE(window, nullptr) << qml.errorString().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Makes the window render a frame, so that items are laid out before the test looks at them.
    window->grabWindow();
}

void PhotoSectionFixture::settle() {
    // The section folds changes in at most every refresh interval.
    QTest::qWait(PhotoSectionViewModel::refreshIntervalMs + 50);
    if (window)
        window->grabWindow();
}

// Renders a frame before each check and once more afterwards, so conditions and later lookups see
// the current layout.
bool PhotoSectionFixture::waitFor(const std::function<bool()>& done) {
    const bool reached = QTest::qWaitFor(
        [&] {
            if (window)
                window->grabWindow();
            return done();
        },
        5000);
    if (window)
        window->grabWindow();
    return reached;
}

QQuickItem* PhotoSectionFixture::find(const char* objectName) const {
    return window ? findIn(window.get(), objectName) : nullptr;
}

// Breadth-first search with a seen set, so the match closest to parent wins and no object is
// visited twice. parent itself is never returned.
QQuickItem* PhotoSectionFixture::findIn(const QObject* parent, const char* objectName) {
    if (parent == nullptr)
        return nullptr;
    // Delegates of views and a popup's content are no QObject children of what shows them, so
    // the search follows the item tree and popups' content as well.
    QList<const QObject*> queue{parent};
    QSet<const QObject*> seen;
    while (!queue.isEmpty()) {
        const QObject* at = queue.takeFirst();
        if (seen.contains(at))
            continue;
        seen.insert(at);
        // Only QQuickItems are returned. A non-item with the name is passed over, but its children
        // are still searched.
        if (at != parent && at->objectName() == QLatin1String(objectName))
            if (auto* item = qobject_cast<QQuickItem*>(const_cast<QObject*>(at)))
                return item;
        for (const QObject* child : at->children())
            queue.append(child);
        if (const auto* item = qobject_cast<const QQuickItem*>(at))
            for (const QQuickItem* child : item->childItems())
                queue.append(child);
        // A popup's content is reached through its contentItem property.
        if (at->inherits("QQuickPopup"))
            if (auto* content = at->property("contentItem").value<QQuickItem*>())
                queue.append(content);
        if (const auto* window = qobject_cast<const QQuickWindow*>(at))
            queue.append(window->contentItem());
    }
    return nullptr;
}

QObject* PhotoSectionFixture::findObject(const char* objectName) const {
    // Searches QObject children only, so delegates and popup content are out of its reach.
    return window ? window->findChild<QObject*>(QLatin1String(objectName)) : nullptr;
}

void PhotoSectionFixture::click(QQuickItem* item) const {
    // The ASSERTs end the call early on a null or hidden item, before any click is sent.
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(shown(item)) << item->objectName().toStdString();
    window->grabWindow();
    // Clicks the item's centre in scene coordinates: an 80 x 40 item is clicked at local (40, 20).
    clickAt(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)));
}

void PhotoSectionFixture::clickAt(QPointF scenePoint) const {
    // toPoint rounds the scene point to whole pixels.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, scenePoint.toPoint());
    window->grabWindow();
}

// An opacity of exactly 0 counts as hidden. A null item skips the loop and returns false.
bool PhotoSectionFixture::shown(const QQuickItem* item) {
    for (const QQuickItem* at = item; at != nullptr; at = at->parentItem())
        if (!at->isVisible() || at->opacity() == 0.0)
            return false;
    return item != nullptr;
}

} // namespace zorvek::test
