/*
 * Drives one tab's album picker panel through its QML window and checks what the panel shows, what
 * gets stored, and the order in which the watcher and workspace react. SetUp builds the real
 * container against a fake gateway whose listing holds two albums, injects a signed-in user, and
 * waits for the workspace to build its single tab and for that tab's watcher to restore. It then
 * binds an AlbumPanelViewModel into a QML window. Tests act by clicking items found by object name
 * and read back field texts and icons, the controller's tab and the stored database row; order
 * checks collect steps from stateChanged signals.
 */
#include "core/async/sync_wait.h"
#include "core/local/app_database.h"
#include "core/local/tab_dao.h"
#include "features/auth/controller/auth_controller.h"
#include "features/dashboard/presentation/album_panel_view_model.h"
#include "features/uploader/uploader_fakes.h"
#include "features/watcher/watcher_fakes.h"
#include "features/workspace/controller/workspace_controller.h"
#include "support/fake_http_server.h"
#include "support/qt_printers.h"
#include "support_ui/qml_host.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using nlohmann::json;

// One section in the shape the listing answer uses: id, name, url and order.
json listingSection(const char* id, const char* name, int order) {
    return {{"id", id}, {"name", name}, {"url", "https://x/s"}, {"order", order}};
}

// One signed-in account with one tab, on the real container with its store, watcher and upload
// queue; the gateway is a fake that lists two albums, and the dialogs and uploads are scripted.
// The tab's panel is shown in a window of its own.
class AlbumPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(dir.filePath(u"Documents"_s));
        // Any path other than the listing is answered 200 with an empty object, so every other
        // gateway call the container makes gets a successful answer.
        gateway.setHandler([](const test::RecordedRequest& request) {
            if (request.path != u"/api/v3/events/sections"_s)
                return test::FakeResponse::json(200, json::object());
            // Wedding has the sections Ceremony and Party; Portraits has no sections key at all.
            json events = json::array(
                {{{"id", "e1"},
                  {"name", "Wedding"},
                  {"url", "https://x/e1"},
                  {"sections",
                   {listingSection("s1", "Ceremony", 1), listingSection("s2", "Party", 2)}}},
                 {{"id", "e2"}, {"name", "Portraits"}, {"url", "https://x/e2"}}});
            return test::FakeResponse::json(200, {{"data", {{"events", events}}}});
        });
        Settings settings;
        settings.service.gatewayBaseUrl = gateway.baseUrl();
        settings.service.relayUrl = QUrl(u"http://127.0.0.1:9/callback"_s);
        AppContainer::Overrides overrides;
        overrides.folderWatchSource = std::make_unique<test::FakeFolderWatchSource>();
        overrides.photoUploader = std::make_unique<test::ManualPhotoUploader>();
        overrides.albumSettingsSource = std::make_unique<test::ScriptedAlbumSettings>();
        container =
            std::make_unique<AppContainer>(settings,
                                           AppPaths{.documents = dir.filePath(u"Documents"_s),
                                                    .temp = dir.filePath(u"tmp"_s),
                                                    .data = dir.filePath(u"data"_s)},
                                           std::move(overrides));
        // File dialogs come from the scripted object. Tests read its titles list to count opened
        // dialogs and set its folder field to choose a watch folder.
        container->provideFileDialogs(&dialogs);
        signIn();
        // The first tab's id is taken only after signIn has seen exactly one tab.
        tabId = workspace().state().value()->tabs.at(0).tabId;
        watcher = container->watcher(tabId);
        // The watcher's restore finishes before the view model is made, so the panel starts from
        // the tab's restored watcher state.
        syncWait(watcher->whenRestored(), 30s);
        panel = std::make_unique<AlbumPanelViewModel>(*container, tabId);
        host.load("import QtQuick\nimport Zorvek\n"
                  "Window {\n"
                  "    id: host\n"
                  "    required property AlbumPanelViewModel panel\n"
                  "    width: 1000; height: 760; visible: true\n"
                  "    AlbumPickerPanel { panel: host.panel; height: parent.height }\n"
                  "}\n",
                  {{u"panel"_s, QVariant::fromValue(panel.get())}});
    }

    void TearDown() override {
        // Order matters here. The dialogs are detached first, the window that binds the panel is
        // closed before the panel is destroyed, and the watcher is dropped before the database
        // closes.
        container->provideFileDialogs(nullptr);
        host.close();
        panel.reset();
        watcher.reset();
        syncWait(container->database().close(), 30s);
    }

    void signIn() {
        AuthController& auth = container->authController();
        // Waits until the controller is no longer loading before updateUser, so the injected user
        // is set on a controller that has settled.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !auth.state().isLoading(); }, 5000));
        auth.updateUser(AuthUser{.uid = u"u1"_s,
                                 .email = u"u1@example.com"_s,
                                 .provider = u"password"_s,
                                 .idToken = u"id-1"_s,
                                 .refreshToken = u"refresh"_s,
                                 .expiresAt = QDateTime::currentDateTime().addSecs(3600)});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const WorkspaceState* built = workspace().state().value();
                // The pointer is checked as well as hasData, since value() can be read before the
                // first build exists.
                return workspace().state().hasData() && built && built->tabs.size() == 1;
            },
            10000));
    }

    WorkspaceController& workspace() { return container->workspaceController(); }
    TabModel tab() { return workspace().state().value()->tabs.at(0); }
    // Reads the row from the database, not the controller, so tests check what was actually
    // persisted.
    Tab storedTab() { return *syncWait(container->database().tabDao().getTabById(tabId), 30s); }

    void setAlbum(const QString& albumName, const QString& sectionName) {
        syncWait(workspace().updateTabAlbum(tabId, albumName, u"sid"_s, sectionName), 30s);
        host.settle();
    }

    // The text and icon of one of the panel's fields.
    QString fieldText(const QString& field) {
        QQuickItem* item = host.find(field);
        auto* text = item ? item->findChild<QQuickItem*>(u"fieldText"_s) : nullptr;
        // A missing item or child yields "<missing>". A broken lookup then fails the comparison
        // with a readable value instead of dereferencing null.
        return text ? text->property("text").toString() : u"<missing>"_s;
    }
    QString fieldIcon(const QString& field) {
        QQuickItem* item = host.find(field);
        auto* icon = item ? item->findChild<QQuickItem*>(u"fieldIcon"_s) : nullptr;
        return icon ? icon->property("name").toString() : u"<missing>"_s;
    }
    void clickFieldPart(const QString& field, const QString& part) {
        QQuickItem* item = host.find(field);
        ASSERT_NE(item, nullptr);
        auto* target = item->findChild<QQuickItem*>(part);
        ASSERT_NE(target, nullptr);
        // Clicks the centre of the named child, mapped to scene coordinates, so the click hits
        // that part, such as fieldClear, rather than the field body.
        host.clickAt(target->mapToScene(QPointF(target->width() / 2, target->height() / 2)));
    }
    QString buttonLabel(const QString& button) {
        QQuickItem* item = host.find(button);
        auto* label = item ? item->findChild<QQuickItem*>(u"buttonLabel"_s) : nullptr;
        return label ? label->property("text").toString() : u"<missing>"_s;
    }

    QTemporaryDir dir;
    test::FakeHttpServer gateway;
    test::ScriptedFileDialogs dialogs;
    std::unique_ptr<AppContainer> container;
    QString tabId;
    std::shared_ptr<WatcherController> watcher;
    std::unique_ptr<AlbumPanelViewModel> panel;
    test::QmlHost host;
};

TEST_F(AlbumPanelTest, TheAlbumLabelDecidesTheFieldAndWhetherTheTabCanStart) {
    struct Case {
        QString albumName;
        QString sectionName;
        QString shown;
        QString icon;
        bool canStart;
    };
    // The label is the album and section joined by an en dash, or whichever one of them is set.
    // With a label, the field shows the close icon and the tab can start; with neither, it shows
    // Select and arrow-down, and Start stays disabled.
    const Case cases[] = {
        {u"Wedding"_s, u"Ceremony"_s, u"Wedding \u2013 Ceremony"_s, u"close"_s, true},
        {u"Wedding"_s, QString(), u"Wedding"_s, u"close"_s, true},
        // Whatever the album id: a section name alone is a label, and so enough to start.
        {QString(), u"Ceremony"_s, u"Ceremony"_s, u"close"_s, true},
        {QString(), QString(), u"Select"_s, u"arrow-down"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        setAlbum(c.albumName, c.sectionName);
        EXPECT_EQ(fieldText(u"onboarding.albumPicker"_s), c.shown);
        EXPECT_EQ(fieldIcon(u"onboarding.albumPicker"_s), c.icon);
        // The button still reads Start upload because nothing is watching yet.
        EXPECT_EQ(buttonLabel(u"onboarding.startUpload"_s), u"Start upload"_s);
        EXPECT_EQ(host.enabled(u"onboarding.startUpload"_s), c.canStart);
        EXPECT_TRUE(host.enabled(u"onboarding.chooseFiles"_s));
    }
    // "Choose files" works without an album.
    host.click(u"onboarding.chooseFiles"_s);
    // dialogs.titles gains one entry per opened dialog, so one entry shows that Choose files
    // opened a dialog while the album was empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.titles.size() == 1; }, 2000));
}

TEST_F(AlbumPanelTest, ClearingTheAlbumOfAWatchingTabStopsItFirst) {
    // An album plus event target e1 make the tab startable. Once watching, the button reads Stop
    // upload on the red background.
    setAlbum(u"Wedding"_s, u"Ceremony"_s);
    syncWait(workspace().updateTabEventTarget(tabId, u"e1"_s), 30s);
    host.click(u"onboarding.startUpload"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isWatching(); }, 5000));
    host.settle();
    EXPECT_EQ(buttonLabel(u"onboarding.startUpload"_s), u"Stop upload"_s);
    EXPECT_EQ(host.find(u"startButtonBackground"_s)->property("color").value<QColor>(),
              QColor(0xDC, 0x36, 0x2E));

    QStringList steps;
    // Each step is appended only the first time its condition holds. Repeated stateChanged signals
    // therefore add no duplicates, and the list records the order in which the three changes first
    // appeared.
    QObject::connect(watcher.get(), &WatcherController::stateChanged, [&] {
        const WatcherState* state = watcher->state().value();
        if (state && !state->isWatching && !steps.contains(u"stopped"_s))
            steps << u"stopped"_s;
    });
    QObject::connect(&workspace(), &WorkspaceController::stateChanged, [&] {
        const TabModel current = tab();
        if (current.albumName.value_or(QString()).isEmpty() && !steps.contains(u"cleared"_s))
            steps << u"cleared"_s;
        if (current.eventTarget.value_or(QString()).isEmpty() && !steps.contains(u"untargeted"_s))
            steps << u"untargeted"_s;
    });
    clickFieldPart(u"onboarding.albumPicker"_s, u"fieldClear"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return steps.size() == 3; }, 5000))
        << steps.join(u',').toStdString();
    // The watcher stops before the album label is cleared, and the label is cleared before the
    // event target.
    EXPECT_EQ(steps, QStringList({u"stopped"_s, u"cleared"_s, u"untargeted"_s}));
    host.settle();
    EXPECT_EQ(fieldText(u"onboarding.albumPicker"_s), u"Select"_s);
    EXPECT_EQ(buttonLabel(u"onboarding.startUpload"_s), u"Start upload"_s);
    EXPECT_FALSE(host.enabled(u"onboarding.startUpload"_s));
    const Tab row = storedTab();
    // value_or("?") makes a null column fail, so each column must hold an empty string; a null
    // QString and an empty one compare equal.
    EXPECT_EQ(row.albumName.value_or(u"?"_s), QString());
    EXPECT_EQ(row.sectionId.value_or(u"?"_s), QString());
    EXPECT_EQ(row.sectionName.value_or(u"?"_s), QString());
    EXPECT_EQ(row.eventTarget.value_or(u"?"_s), QString());
    EXPECT_TRUE(host.find(u"albumPickerHeading"_s) == nullptr) << "clearing opens no picker";
}

TEST_F(AlbumPanelTest, AWatchFolderShowsItsLastTwoPiecesAndOnlyItsCloseMarkAnswers) {
    const QString folder = QDir::toNativeSeparators(dir.filePath(u"Users/me/Pictures/Shoot"_s));
    QDir().mkpath(folder);
    dialogs.folder = folder;
    EXPECT_EQ(fieldText(u"onboarding.watchFolder"_s), u"Select"_s);
    EXPECT_EQ(fieldIcon(u"onboarding.watchFolder"_s), u"arrow-down"_s);
    host.click(u"onboarding.watchFolder"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->hasWatchedFolder(); }, 5000));
    host.settle();
    // The field shows only the last two path pieces, joined with the platform separator. For
    // .../Users/me/Pictures/Shoot it shows Pictures and Shoot with that separator between them,
    // while the tooltip keeps the full native path.
    const QString shortened = QStringList({u"Pictures"_s, u"Shoot"_s}).join(QDir::separator());
    EXPECT_EQ(fieldText(u"onboarding.watchFolder"_s), shortened);
    EXPECT_EQ(fieldIcon(u"onboarding.watchFolder"_s), u"close"_s);
    EXPECT_EQ(host.property(u"onboarding.watchFolder"_s, "tooltip").toString(), folder);

    // The text no longer opens the chooser; the close mark clears the folder.
    host.click(u"onboarding.watchFolder"_s);
    // The short wait gives a wrongly opened chooser time to register; the title count must stay at
    // the one entry from the first click.
    QTest::qWait(50);
    EXPECT_EQ(dialogs.titles.size(), 1);
    clickFieldPart(u"onboarding.watchFolder"_s, u"fieldClear"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->hasWatchedFolder(); }, 5000));
    host.settle();
    EXPECT_EQ(fieldText(u"onboarding.watchFolder"_s), u"Select"_s);
    // Here value_or(QString()) accepts either a null or an empty stored folder.
    EXPECT_EQ(storedTab().watchedFolder.value_or(QString()), QString());
}

TEST_F(AlbumPanelTest, AChosenSectionBecomesTheTabsTargetBeforeTheWatcherSwitches) {
    // Each step notes where the watcher's album stood when the tab's row changed.
    QStringList steps;
    QObject::connect(&workspace(), &WorkspaceController::stateChanged, [&] {
        const TabModel current = tab();
        // watcherAlbum is read at the moment the tab changes, so an empty target inside a step
        // shows the watcher had not switched yet.
        const QString watcherAlbum = u" (watcher: "_s + watcher->albumTarget() + u')';
        if (current.albumName == u"Wedding"_s && !steps.contains(u"album"_s + watcherAlbum))
            steps << u"album"_s + watcherAlbum;
        if (current.eventTarget == u"e1"_s && !steps.contains(u"target"_s + watcherAlbum))
            steps << u"target"_s + watcherAlbum;
    });

    // Cancelling changes nothing.
    host.click(u"onboarding.albumPicker"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.visible(u"album:e1"_s); }, 5000));
    host.click(u"pickerCancel"_s);
    // Cancel closes the picker: the tab keeps no album and no step is recorded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->albumPicker()->picker() == nullptr; }, 2000));
    EXPECT_EQ(tab().albumName.value_or(QString()), QString());
    EXPECT_TRUE(steps.isEmpty());

    host.click(u"onboarding.albumPicker"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.visible(u"album:e1"_s); }, 5000));
    // Choosing album e1, then section s2, then saving writes the album, the section's id and name,
    // and event target e1 to the tab.
    host.click(u"album:e1"_s);
    host.click(u"section:s2"_s);
    host.click(u"pickerSave"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher->albumTarget() == u"e1"_s; }, 5000));
    // Both the album step and the target step saw an empty watcher target, so the tab row changed
    // before the watcher switched to e1.
    EXPECT_EQ(steps, QStringList({u"album (watcher: )"_s, u"target (watcher: )"_s}));
    host.settle();
    EXPECT_EQ(fieldText(u"onboarding.albumPicker"_s), u"Wedding \u2013 Party"_s);
    const Tab row = storedTab();
    EXPECT_EQ(row.albumName, u"Wedding"_s);
    EXPECT_EQ(row.sectionId, u"s2"_s);
    EXPECT_EQ(row.sectionName, u"Party"_s);
    EXPECT_EQ(row.eventTarget, u"e1"_s);

    // Opened again, the picker starts at the tab's section.
    host.click(u"onboarding.albumPicker"_s);
    // Waits for Save to become enabled in the reopened picker before checking that the stored
    // section s2 is shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.enabled(u"pickerSave"_s); }, 5000));
    EXPECT_TRUE(host.visible(u"section:s2"_s));
}

} // namespace
} // namespace zorvek
