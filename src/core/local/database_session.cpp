/*
 * Opens the workspace database lazily, on the first connection() call. That call passes the temp
 * folder to useSqliteTempDirectory, makes the file's folder, opens the file, runs the schema
 * migration and adds the multipart upload tables, and only then keeps the connection. close()
 * drops the connection and makes every later call throw.
 */
#include "core/local/database_session.h"

#include "core/local/database_error.h"
#include "core/local/multipart_upload_tables.h"
#include "core/local/schema_migration.h"
#include "core/local/sql_connection.h"
#include "core/local/sqlite_temp_directory.h"

#include <QDir>
#include <QFileInfo>

namespace zorvek {

DatabaseSession::DatabaseSession(std::optional<QString> filePath, QString tempFolder)
    : m_filePath(std::move(filePath))
    , m_tempFolder(std::move(tempFolder)) {}

DatabaseSession::~DatabaseSession() = default;

SqlConnection& DatabaseSession::connection() {
    if (m_closed)
        throw DatabaseError("The workspace database is closed");
    if (!m_filePath)
        throw DatabaseError("Unable to get application documents directory");
    if (!m_connection) {
        useSqliteTempDirectory(m_tempFolder);
        // A fresh account (a server's user, say) may have no Documents folder yet.
        const QString folder = QFileInfo(*m_filePath).absolutePath();
        if (!QDir().mkpath(folder))
            throw DatabaseError("Unable to create the folder " + folder.toStdString());
        // The connection is held in a local until migration and table creation succeed, so a throw
        // leaves m_connection empty and the next call starts over.
        auto opened = std::make_unique<SqlConnection>(*m_filePath);
        SchemaMigration::run(*opened);
        MultipartUploadTables::createIfMissing(opened->database());
        m_connection = std::move(opened);
    }
    return *m_connection;
}

void DatabaseSession::close() {
    m_closed = true;
    m_connection.reset();
}

} // namespace zorvek
