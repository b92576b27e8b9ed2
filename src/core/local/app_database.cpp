/*
 * Works out the database file from the app's paths, builds the session and the one-thread
 * "database" worker, and hands out each data access object when it is first asked for. Closing the
 * session is queued behind every earlier job.
 */
#include "core/local/app_database.h"

#include "core/local/album_upload_record_dao.h"
#include "core/local/app_deleted_file_dao.h"
#include "core/local/multipart_upload_dao.h"
#include "core/local/tab_dao.h"
#include "core/local/tab_photo_dao.h"
#include "core/local/upload_record_dao.h"
#include "core/platform/app_paths.h"

#include <QDir>

namespace zorvek {

namespace {

std::optional<QString> databaseFile(const AppPaths& paths) {
    // A missing or empty Documents path leaves the file unset instead of resolving the name
    // against the current directory.
    if (!paths.documents || paths.documents->isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(
        QDir(*paths.documents).filePath(QString::fromLatin1(AppDatabase::fileName)));
}

template <typename Dao>
Dao& createOnFirstUse(std::unique_ptr<Dao>& dao, AppDatabase& database) {
    // Built on the first call and kept; later calls return the same object.
    if (!dao)
        dao = std::make_unique<Dao>(database);
    return *dao;
}

} // namespace

AppDatabase::AppDatabase(const AppPaths& paths)
    : m_filePath(databaseFile(paths))
    , m_session(std::make_shared<DatabaseSession>(m_filePath, paths.temp))
    // A write issued just before the program ends (an upload's outcome, a dropped photo) is
    // still made: a lost one would send the photo again at the next start.
    , m_pool(QStringLiteral("database"), 1, WorkerPool::Backlog::finish) {}

AppDatabase::~AppDatabase() = default;

TabDao& AppDatabase::tabDao() {
    return createOnFirstUse(m_tabDao, *this);
}

UploadRecordDao& AppDatabase::uploadRecordDao() {
    return createOnFirstUse(m_uploadRecordDao, *this);
}

AlbumUploadRecordDao& AppDatabase::albumUploadRecordDao() {
    return createOnFirstUse(m_albumUploadRecordDao, *this);
}

AppDeletedFileDao& AppDatabase::appDeletedFileDao() {
    return createOnFirstUse(m_appDeletedFileDao, *this);
}

TabPhotoDao& AppDatabase::tabPhotoDao() {
    return createOnFirstUse(m_tabPhotoDao, *this);
}

MultipartUploadDao& AppDatabase::multipartUploadDao() {
    return createOnFirstUse(m_multipartUploadDao, *this);
}

Task<void> AppDatabase::close() {
    // The job holds its own reference to the session, so the session is still alive when the job
    // runs.
    return m_pool.run([session = m_session] { session->close(); });
}

} // namespace zorvek
