#include "core/local/sqlite_temp_directory.h"

#include <QDir>

#include <sqlite3.h>

#include <mutex>

namespace zorvek {

namespace {

void setTempDirectory(const QString& folder) {
    if (folder.isEmpty())
        return;
    const QByteArray utf8 = QDir::toNativeSeparators(folder).toUtf8();
#ifdef _WIN32
    // On Windows SQLite keeps this setting through its own call, which also handles non-ASCII
    // folder names.
    sqlite3_win32_set_directory8(SQLITE_WIN32_TEMP_DIRECTORY_TYPE, utf8.constData());
#else
    // The setting must live in memory from SQLite's allocator, which may free it later.
    sqlite3_temp_directory = sqlite3_mprintf("%s", utf8.constData());
#endif
}

} // namespace

QString useSqliteTempDirectory(const QString& folder) {
    static std::once_flag once;
    static QString inEffect;
    std::call_once(once, [&] {
        setTempDirectory(folder);
        inEffect = folder;
    });
    return inEffect;
}

} // namespace zorvek
