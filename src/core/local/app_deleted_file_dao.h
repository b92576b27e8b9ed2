#pragma once

#include "core/async/task.h"

#include <QSet>
#include <QString>

namespace zorvek {

class AppDatabase;

// Every statement on "app_deleted_files": the photos a user removed from a tab, so that a later
// scan of the watch folder does not bring them back.
class AppDeletedFileDao {
public:
    explicit AppDeletedFileDao(AppDatabase& database)
        : m_database(database) {}

    // An upsert: adding a marker twice leaves one row.
    Task<void> addDeletedFile(QString filePath, QString tabId);
    Task<QSet<QString>> getDeletedPaths(QString tabId);
    Task<void> deleteByTab(QString tabId);

private:
    AppDatabase& m_database;
};

} // namespace zorvek
