#pragma once

#include "core/async/sync_wait.h"
#include "core/async/task.h"
#include "core/imaging/image_work.h"
#include "core/local/album_upload_record_dao.h"
#include "core/local/app_database.h"
#include "core/local/app_deleted_file_dao.h"
#include "core/local/upload_record_dao.h"
#include "core/local/upload_records_companion.h"
#include "core/platform/app_paths.h"
#include "core/platform/memory_preferences_store.h"
#include "core/platform/sodium_data_protection.h"
#include "features/auth/controller/auth_controller.h"
#include "features/auth/data/auth_repository.h"
#include "features/tab/controller/per_tab_controller.h"
#include "features/tab/controller/per_tab_controller_map.h"
#include "features/watcher/data/thumbnail_service.h"
#include "features/workspace/controller/tab_controller_disposer.h"
#include "features/workspace/controller/workspace_controller.h"
#include "support/offline_profile.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace zorvek::test {

// The container's side of closing a tab, with the same maps the container uses; it records the
// order in which controllers went.
class RecordingTabControllers final : public TabControllerDisposer {
public:
    void disposeTab(const QString& tabId) override {
        disposedTabs.append(tabId);
        watchers.dispose(tabId);
        uploaders.dispose(tabId);
    }
    void disposeAllTabs() override {
        watchers.disposeAll();
        uploaders.disposeAll();
    }

    QStringList disposedTabs;
    PerTabControllerMap<PerTabController> watchers{
        [](const QString& id) { return std::make_shared<PerTabController>(id); }};
    PerTabControllerMap<PerTabController> uploaders{
        [](const QString& id) { return std::make_shared<PerTabController>(id); }};
};

inline AuthUser userOf(const QString& uid, const QString& idToken = QStringLiteral("id-1")) {
    return AuthUser{.uid = uid,
                    .email = uid + QStringLiteral("@example.com"),
                    .provider = QStringLiteral("password"),
                    .idToken = idToken,
                    .refreshToken = QStringLiteral("refresh"),
                    .expiresAt = QDateTime::currentDateTime().addSecs(3600)};
}

// A real store file in a Documents folder of the test's own, a real thumbnail cache in its temp
// folder, and the real auth controller over an in-memory preferences store.
class WorkspaceTest : public ::testing::Test {
protected:
    WorkspaceTest() { QDir().mkpath(documents()); }
    ~WorkspaceTest() override { stop(); }

    QString documents() const { return m_root.filePath(QStringLiteral("Documents")); }
    QString tempFolder() const { return m_root.filePath(QStringLiteral("tmp")); }
    AppPaths paths() const {
        return AppPaths{.documents = documents(), .temp = tempFolder(), .data = m_root.path()};
    }
    QString dbFile() const {
        return QDir(documents()).filePath(QString::fromLatin1(AppDatabase::fileName));
    }

    // Starts the graph as the program does; a stored session makes the user signed in.
    WorkspaceController& start() {
        database = std::make_unique<AppDatabase>(paths());
        thumbnails = std::make_unique<ThumbnailService>(
            paths(), [] { return std::unique_ptr<ImageWork>(); }, 1);
        auth = std::make_unique<AuthController>(repository, offline.users, offline.profile);
        auth->setSignOutCleanup([this] { return workspace->clearForSignOut(); });
        workspace = std::make_unique<WorkspaceController>(*auth, *database, *thumbnails, tabs);
        waitForAuth();
        built();
        return *workspace;
    }
    // Ends the graph as the end of the program does (the file stays).
    void stop() {
        workspace.reset();
        auth.reset();
        thumbnails.reset();
        if (database)
            await(database->close());
        database.reset();
    }

    void waitForAuth() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !auth->state().isLoading(); }, 5000));
    }
    // Waits for the running build; the built workspace, or a failure when the build failed.
    const WorkspaceState& built() {
        await(workspace->whenBuilt());
        static const WorkspaceState none;
        EXPECT_TRUE(workspace->state().hasData())
            << (workspace->state().error() ? workspace->state().error()->message.toStdString()
                                           : std::string("loading"));
        return workspace->state().hasData() ? *workspace->state().value() : none;
    }
    void signIn(const QString& uid) {
        auth->updateUser(userOf(uid));
        built();
    }

    template <typename T>
    static T await(Task<T> task) {
        using namespace std::chrono_literals;
        return syncWait(std::move(task), 30s);
    }

    // Photos of a tab as the watcher stores them: a record, a per-album record, a removed-photo
    // marker and a cached thumbnail file for each.
    QStringList addPhotos(const QString& tabId, int count) {
        QStringList photos;
        std::vector<UploadRecordsCompanion> records;
        for (int i = 0; i < count; ++i) {
            const QString photo =
                m_root.filePath(QStringLiteral("photos/%1-%2.jpg").arg(tabId).arg(i));
            QDir().mkpath(QFileInfo(photo).path());
            writeFile(photo, "jpeg bytes");
            writeFile(thumbnails->cacheFileFor(photo), "thumb");
            photos.append(photo);
            records.push_back({.filePath = photo,
                               .tabId = tabId,
                               .fileName = QFileInfo(photo).fileName(),
                               .status = QStringLiteral("pending"),
                               .detectedAt = qint64{1000 + i}});
        }
        await(database->uploadRecordDao().upsertRecords(std::move(records)));
        for (const QString& photo : photos) {
            const QString album = QStringLiteral("album-1");
            await(database->albumUploadRecordDao().ensurePending(
                {.filePath = photo, .tabId = tabId, .eventTarget = album}));
            await(
                database->appDeletedFileDao().addDeletedFile(photo + QStringLiteral(".x"), tabId));
        }
        return photos;
    }

    static void writeFile(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Rows of `table` (all, or of one tab / account), read with a connection of the test's own.
    int rows(const std::string& table, const std::string& where = "1") const {
        // Waits out a write of the store's that is being committed.
        SQLite::Database raw(dbFile().toStdString(), SQLite::OPEN_READONLY, 5000);
        return raw.execAndGet("SELECT count(*) FROM " + table + " WHERE " + where).getInt();
    }
    static std::string tabIs(const QString& tabId) {
        return "tab_id = '" + tabId.toStdString() + "'";
    }

    QTemporaryDir m_root;
    SodiumDataProtection protection{m_root.filePath(QStringLiteral("token.key"))};
    MemoryPreferencesStore preferences;
    AuthRepository repository{preferences, protection};
    OfflineProfile offline;
    RecordingTabControllers tabs;
    std::unique_ptr<AppDatabase> database;
    std::unique_ptr<ThumbnailService> thumbnails;
    std::unique_ptr<AuthController> auth;
    std::unique_ptr<WorkspaceController> workspace;
};

} // namespace zorvek::test
