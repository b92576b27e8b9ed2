/*
 * Checks that AppContainer keeps one WatcherController per tab, built over the container's own
 * database. Choosing a folder does nothing until file dialogs are provided. A chosen folder is
 * written to the tab row, so a watcher made after dispose restores it.
 */
#include "core/async/sync_wait.h"
#include "core/local/app_database.h"
#include "core/local/tab_dao.h"
#include "core/local/tabs_companion.h"
#include "features/app_container/app_container.h"
#include "features/watcher/watcher_fakes.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

TEST(AppContainerWatchers, EachTabHasOneWatcherOverTheContainersServicesUntilTheTabCloses) {
    QTemporaryDir dir;
    const AppPaths paths{.documents = dir.filePath(u"Documents"_s),
                         .temp = dir.filePath(u"tmp"_s),
                         .data = dir.filePath(u"data"_s)};
    QDir().mkpath(*paths.documents);
    QDir().mkpath(paths.temp);
    // The folder is created and given native separators, the form later expected in both the
    // watcher state and the stored row.
    const QString shoot = QDir::toNativeSeparators(dir.filePath(u"shoot"_s));
    QDir().mkpath(shoot);
    AppContainer container(Settings{}, paths);
    TabsCompanion row{.tabId = u"t1"_s, .accountId = u"acct"_s, .createdAt = qint64{1}};
    syncWait(container.database().tabDao().insertTab(std::move(row)), 30s);

    const std::shared_ptr<WatcherController> watcher = container.watcher(u"t1"_s);
    EXPECT_EQ(container.watcher(u"t1"_s), watcher);
    // Restoring the tab from the store is asynchronous; the state has data only once whenRestored
    // completes.
    syncWait(watcher->whenRestored(), 30s);
    ASSERT_TRUE(watcher->state().hasData());

    // Until the GUI provides its dialogs, choosing is the same as cancelling.
    syncWait(watcher->selectFolder(), 30s);
    EXPECT_EQ(watcher->state().value()->watchedFolder, std::nullopt);
    test::ScriptedFileDialogs dialogs;
    dialogs.folder = shoot;
    // The container only borrows the dialogs by pointer, so they are withdrawn with nullptr before
    // the local object goes out of scope.
    container.provideFileDialogs(&dialogs);
    syncWait(watcher->selectFolder(), 30s);
    container.provideFileDialogs(nullptr);
    // Exactly one dialog was shown, and it carried the watch-folder title.
    EXPECT_EQ(dialogs.titles, QStringList({u"Select Watch Folder"_s}));
    EXPECT_EQ(watcher->state().value()->watchedFolder, shoot);
    // Reading the row back shows the choice was saved to the database, not only held in the
    // controller's state.
    const std::optional<Tab> stored = syncWait(container.database().tabDao().getTabById(u"t1"_s));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->watchedFolder, shoot);

    container.dispose(u"t1"_s);
    EXPECT_TRUE(watcher->isDisposed());
    const std::shared_ptr<WatcherController> again = container.watcher(u"t1"_s);
    EXPECT_NE(again, watcher);
    syncWait(again->whenRestored(), 30s);
    EXPECT_EQ(again->state().value()->watchedFolder, shoot) << "a new watcher restores the tab";
}

} // namespace
} // namespace zorvek
