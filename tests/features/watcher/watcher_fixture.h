/*
 * A gtest fixture that builds one tab's WatcherController over a database file and a thumbnail
 * cache in a temporary directory, with the fakes from watcher_fakes.h standing in for the upload
 * queue, the dialogs and folder watching. A test usually stores rows first with storeTab and
 * storePhoto, then calls open (or create when it wants to see restoring still in progress), then
 * drives the fakes and checks the controller's state and the store. Every asynchronous call is run
 * to completion through await. m_root is declared first because the database and the thumbnail
 * service compute their paths from it during member initialization.
 */
#pragma once

#include "core/async/sync_wait.h"
#include "core/local/album_upload_record_dao.h"
#include "core/local/album_upload_records_companion.h"
#include "core/local/app_database.h"
#include "core/local/tab_dao.h"
#include "core/local/tabs_companion.h"
#include "core/local/upload_record_dao.h"
#include "core/local/upload_records_companion.h"
#include "core/platform/app_paths.h"
#include "features/watcher/controller/watcher_controller.h"
#include "features/watcher/data/import_scheduler.h"
#include "features/watcher/data/thumbnail_service.h"
#include "support/fake_image_work.h"
#include "support/qt_printers.h"
#include "watcher_fakes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace zorvek::test {

// A tab's watcher over a real store file and a real thumbnail cache (the fake image work makes
// the previews), the application's import scheduler, and fakes for the tab's upload queue, the
// dialogs and the directory watcher.
class WatcherTest : public ::testing::Test {
protected:
    static inline const QString tabId = QStringLiteral("tab-1");
    static inline const QString album = QStringLiteral("album-1");

    // Runs after every member initializer, so these folders appear after the database and
    // thumbnail service were given their paths but before any test body uses them.
    WatcherTest() {
        QDir().mkpath(documents());
        QDir().mkpath(photoRoot());
        QDir().mkpath(paths().temp);
    }
    // Controllers go first because they were built over the thumbnail service, the database and
    // the fakes; then the thumbnail service goes, and the database is closed last before the
    // remaining members are destroyed.
    ~WatcherTest() override {
        for (auto& controller : m_controllers)
            controller.reset();
        thumbnails.reset();
        // Skipped when database was already reset; otherwise the close task is awaited so the
        // store is closed before QTemporaryDir removes the folder.
        if (database)
            await(database->close());
    }

    QString documents() const { return m_root.filePath(QStringLiteral("Documents")); }
    QString photoRoot() const { return m_root.filePath(QStringLiteral("photos")); }
    AppPaths paths() const {
        return AppPaths{.documents = documents(),
                        .temp = m_root.filePath(QStringLiteral("tmp")),
                        .data = m_root.path()};
    }

    // The tab's row: an album and a watch folder when given.
    void storeTab(const std::optional<QString>& eventTarget = album,
                  const std::optional<QString>& watchedFolder = std::nullopt,
                  const QString& id = tabId) {
        // The account is always "acct" and createdAt a fixed 1; passing std::nullopt as
        // eventTarget stores a tab without an album.
        TabsCompanion row{.tabId = id,
                          .accountId = QStringLiteral("acct"),
                          .eventTarget = eventTarget,
                          .watchedFolder = watchedFolder,
                          .createdAt = qint64{1}};
        await(database->tabDao().insertTab(std::move(row)));
    }

    // Makes the tab's controller, which starts restoring the tab.
    WatcherController& create(const QString& id = tabId) {
        // Kept in m_controllers so the controller, and the reference returned, live until the
        // destructor; every controller made here shares the same fakes, so a second tab's calls
        // land in the same queue and watchSource.
        auto controller = std::make_shared<WatcherController>(
            id, WatcherController::Services{.database = *database,
                                            .thumbnails = *thumbnails,
                                            .imports = imports,
                                            .uploadQueue = queue,
                                            .folderWatch = watchSource,
                                            .dialogs = dialogs});
        m_controllers.push_back(controller);
        return *controller;
    }

    // Makes the tab's controller and waits until it has restored the tab.
    WatcherController& open(const QString& id = tabId) {
        WatcherController& controller = create(id);
        await(controller.whenRestored());
        return controller;
    }

    // A photo the store knows for the tab, with its record for `eventTarget` when given.
    void storePhoto(const QString& path, qint64 detectedAt,
                    const std::optional<QString>& albumStatus = std::nullopt,
                    const QString& eventTarget = album) {
        // The upload record is always written as "pending", with the file name taken from the
        // path; the per-album record is added only when albumStatus is given, as a one-element
        // batch.
        UploadRecordsCompanion record{.filePath = path,
                                      .tabId = tabId,
                                      .fileName = QFileInfo(path).fileName(),
                                      .status = QStringLiteral("pending"),
                                      .detectedAt = detectedAt};
        await(database->uploadRecordDao().upsertRecord(std::move(record)));
        if (albumStatus)
            await(database->albumUploadRecordDao().ensurePendingBatch({{.filePath = path,
                                                                        .tabId = tabId,
                                                                        .eventTarget = eventTarget,
                                                                        .status = *albumStatus}}));
    }

    // A photo file (or any file) under the photo folder; its bytes tell the fake image work what
    // to do with it.
    QString writeFile(const QString& relative, const QByteArray& bytes = "photo") const {
        // Native separators, and missing parent folders are created first, so a nested relative
        // path such as "day1/a.jpg" can be written directly.
        const QString path = QDir::toNativeSeparators(QDir(photoRoot()).filePath(relative));
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // A failed open is a non-fatal failure: the write then fails and the test goes on with the
        // path of a file that was never written.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
        return path;
    }
    QString folder(const QString& relative) const {
        const QString path = QDir::toNativeSeparators(QDir(photoRoot()).filePath(relative));
        QDir().mkpath(path);
        return path;
    }

    static QStringList pathsOf(const WatcherState& state) {
        QStringList result;
        for (const DetectedFile& file : state.files)
            result.append(file.path);
        return result;
    }
    // Flags a failure when the state has no data, and returns a static empty WatcherState when
    // value() is null so callers can still read fields.
    static const WatcherState& valueOf(const WatcherController& controller) {
        static const WatcherState none;
        EXPECT_TRUE(controller.state().hasData());
        return controller.state().value() ? *controller.state().value() : none;
    }

    // Rows of a table of the store, read with a connection of the test's own.
    int rows(const std::string& table, const std::string& where = "1") const {
        // Opened read-only with a 5000 ms busy timeout, so counting waits out the controller's
        // writes instead of failing on a locked file; where defaults to "1", which counts every
        // row.
        SQLite::Database raw(
            QDir(documents()).filePath(QString::fromLatin1(AppDatabase::fileName)).toStdString(),
            SQLite::OPEN_READONLY, 5000);
        return raw.execAndGet("SELECT count(*) FROM " + table + " WHERE " + where).getInt();
    }
    static std::string pathIs(const QString& path) {
        return "file_path = '" + path.toStdString() + "'";
    }

    // Runs the task to completion on the test thread through syncWait, allowing up to 60 seconds.
    template <typename T>
    static T await(Task<T> task) {
        using namespace std::chrono_literals;
        return syncWait(std::move(task), 60s);
    }

    QTemporaryDir m_root;
    // Decides what the fake image work does with each file, keyed by the bytes writeFile puts in
    // it.
    std::shared_ptr<FakeImageScript> script = FakeImageScript::create();
    std::unique_ptr<AppDatabase> database = std::make_unique<AppDatabase>(paths());
    std::unique_ptr<ThumbnailService> thumbnails =
        std::make_unique<ThumbnailService>(paths(), script->factory(), 2);
    ImportScheduler imports;
    RecordingUploadQueue queue;
    FakeFolderWatchSource watchSource;
    ScriptedFileDialogs dialogs;

private:
    // Every controller create() made, kept alive until the destructor resets them ahead of the
    // services they use.
    std::vector<std::shared_ptr<WatcherController>> m_controllers;
};

} // namespace zorvek::test
