#pragma once

#include "core/async/sync_wait.h"
#include "core/async/task.h"
#include "core/local/album_upload_record.h"
#include "core/local/app_database.h"
#include "core/local/tab.h"
#include "core/local/upload_record.h"
#include "core/platform/app_paths.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zorvek {

// Failed comparisons print records in their text form.
inline void PrintTo(const Tab& tab, std::ostream* out) {
    *out << tab.toString().toStdString();
}
inline void PrintTo(const UploadRecord& record, std::ostream* out) {
    *out << record.toString().toStdString();
}
inline void PrintTo(const AlbumUploadRecord& record, std::ostream* out) {
    *out << record.toString().toStdString();
}

} // namespace zorvek

namespace zorvek::test {

// Every store test owns a Documents folder of its own; the database file inside it is created by
// the first operation. SQLite's temp folder is the process's private temp folder (test_main), the
// same for every test, because SQLite takes it once per process.
class StoreTest : public ::testing::Test {
protected:
    StoreTest() {
        EXPECT_TRUE(m_root.isValid());
        QDir().mkpath(documents());
    }

    QString documents() const { return m_root.filePath(QStringLiteral("Documents")); }
    AppPaths paths() const {
        return AppPaths{.documents = documents(), .temp = QDir::tempPath(), .data = m_root.path()};
    }
    QString file() const {
        return QDir(documents()).filePath(QString::fromLatin1(AppDatabase::fileName));
    }
    std::string fileName() const { return file().toStdString(); }

    AppDatabase& db() {
        if (!m_db)
            m_db = std::make_unique<AppDatabase>(paths());
        return *m_db;
    }
    // Closes and forgets the database, as a restart of the program would.
    void restart() {
        if (m_db)
            await(m_db->close());
        m_db.reset();
    }
    // Destroys the database without closing it, as the end of the program does.
    void drop() { m_db.reset(); }

    template <typename T>
    static T await(Task<T> task) {
        using namespace std::chrono_literals;
        return syncWait(std::move(task), 60s);
    }

    // A connection of the test's own, for building old files and reading back what was stored.
    SQLite::Database raw() const {
        return SQLite::Database(fileName(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    }
    int userVersion() const { return raw().execAndGet("PRAGMA user_version").getInt(); }
    int count(const std::string& sql) const { return raw().execAndGet(sql).getInt(); }
    QStringList columnNames(const std::string& table) const {
        SQLite::Database database = raw();
        SQLite::Statement info(database, "SELECT name FROM pragma_table_info(?) ORDER BY cid");
        info.bind(1, table);
        QStringList names;
        while (info.executeStep())
            names.append(QString::fromStdString(info.getColumn(0).getString()));
        return names;
    }
    QStringList tableNames() const {
        SQLite::Database database = raw();
        SQLite::Statement tables(
            database, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
        QStringList names;
        while (tables.executeStep())
            names.append(QString::fromStdString(tables.getColumn(0).getString()));
        return names;
    }

private:
    QTemporaryDir m_root;
    std::unique_ptr<AppDatabase> m_db;
};

} // namespace zorvek::test
