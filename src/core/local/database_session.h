#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace zorvek {

class SqlConnection;

// The database worker's side of AppDatabase: the file it opens and, once opened, the connection.
// Created on the UI thread, then used only by jobs on the one database worker, one at a time.
class DatabaseSession {
public:
    // `filePath` is missing when the Documents folder could not be resolved.
    DatabaseSession(std::optional<QString> filePath, QString tempFolder);
    ~DatabaseSession();
    DatabaseSession(const DatabaseSession&) = delete;
    DatabaseSession& operator=(const DatabaseSession&) = delete;

    // The open connection. The first call opens the file and creates or upgrades its schema;
    // when that fails the error propagates and the next call tries again. Throws DatabaseError
    // when there is no Documents folder or the session was closed.
    SqlConnection& connection();

    // Closes the connection; later calls of connection() fail.
    void close();

private:
    std::optional<QString> m_filePath;
    QString m_tempFolder;
    std::unique_ptr<SqlConnection> m_connection;
    bool m_closed = false;
};

} // namespace zorvek
