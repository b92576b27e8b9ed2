#pragma once

#include "core/async/task.h"
#include "core/async/worker_pool.h"
#include "core/local/database_error.h"
#include "core/local/database_session.h"
#include "core/local/schema_migration.h"
#include "core/local/store_tables.h"

#include <QString>

#include <concepts>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace zorvek {

struct AppPaths;
class SqlConnection;
class TabDao;
class UploadRecordDao;
class AlbumUploadRecordDao;
class AppDeletedFileDao;
class TabPhotoDao;
class MultipartUploadDao;

// The workspace database, "zorvek_workspace.sqlite" in the user's Documents folder, and the
// data access objects that are the only code running SQL against it: one for each of the four
// tables of the numbered schema, one for the writes across a tab's photo tables, and one for the
// multipart uploads in flight, whose tables every open creates when missing
// (MultipartUploadTables).
//
// - One SQLite connection on one background worker: every operation is a Task resumed on the UI
//   thread, and operations run one at a time in the order they were issued, so a write issued
//   before a read is seen by it even when nobody awaited the write.
// - The file is opened by the first operation, which also creates or upgrades the schema
//   (SchemaMigration); if that fails the operation fails with the error and the next one tries
//   again. Without a Documents folder every operation fails with "Unable to get application
//   documents directory".
// - Failures arrive as DatabaseError (SQLite's message and codes) or InvalidDataError (a write
//   record refused before any SQL ran).
// - Create, use and destroy it on the UI thread. Destroying it runs every operation issued
//   before, in order, and waits for them: a write issued as the program ends is still made.
// - g++ 12 destroys the members of a brace-initialised argument twice when the call stands inside
//   co_await. Build a write record in a named variable (or a function) first:
//       TabsCompanion tab{.tabId = id, .accountId = account, .createdAt = now};
//       co_await database.tabDao().insertTab(std::move(tab));
class AppDatabase {
public:
    static constexpr int schemaVersion = SchemaMigration::currentVersion;
    static constexpr const char* fileName = "zorvek_workspace.sqlite";

    // The file lives in paths.documents; SQLite's temporary files go to paths.temp.
    explicit AppDatabase(const AppPaths& paths);
    ~AppDatabase();
    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;

    // The database file, with the platform's separators; missing without a Documents folder.
    const std::optional<QString>& filePath() const noexcept { return m_filePath; }

    const TableDefinition& tabs() const noexcept { return StoreTables::tabs; }
    const TableDefinition& uploadRecords() const noexcept { return StoreTables::uploadRecords; }
    const TableDefinition& appDeletedFiles() const noexcept { return StoreTables::appDeletedFiles; }
    const TableDefinition& albumUploadRecords() const noexcept {
        return StoreTables::albumUploadRecords;
    }

    // Created on first use; they live as long as the database.
    TabDao& tabDao();
    UploadRecordDao& uploadRecordDao();
    AlbumUploadRecordDao& albumUploadRecordDao();
    AppDeletedFileDao& appDeletedFileDao();
    // The writes across the tables of a tab's photos.
    TabPhotoDao& tabPhotoDao();
    MultipartUploadDao& multipartUploadDao();

    // Completes after every operation issued before it has run, then closes the connection.
    // Operations issued later fail; the database is not reopened.
    Task<void> close();

private:
    friend class TabDao;
    friend class UploadRecordDao;
    friend class AlbumUploadRecordDao;
    friend class AppDeletedFileDao;
    friend class TabPhotoDao;
    friend class MultipartUploadDao;

    // Runs `job` with the open connection on the database worker, after every job issued before.
    template <typename F>
    requires std::invocable<F&, SqlConnection&> Task<std::invoke_result_t<F&, SqlConnection&>>
    execute(F job) {
        return m_pool.run([session = m_session, job = std::move(job)]() mutable {
            try {
                return job(session->connection());
            } catch (...) {
                rethrowAsDatabaseError(std::current_exception());
            }
        });
    }

    std::optional<QString> m_filePath;
    std::shared_ptr<DatabaseSession> m_session;
    // After the session: destroyed first, so no job runs while the session goes away.
    WorkerPool m_pool;
    std::unique_ptr<TabDao> m_tabDao;
    std::unique_ptr<UploadRecordDao> m_uploadRecordDao;
    std::unique_ptr<AlbumUploadRecordDao> m_albumUploadRecordDao;
    std::unique_ptr<AppDeletedFileDao> m_appDeletedFileDao;
    std::unique_ptr<TabPhotoDao> m_tabPhotoDao;
    std::unique_ptr<MultipartUploadDao> m_multipartUploadDao;
};

} // namespace zorvek
