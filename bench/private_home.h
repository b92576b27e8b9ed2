#pragma once

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

namespace zorvek::bench {

// Points the user's data, configuration, cache and temporary folders into `home`, so that a
// benchmark never touches the user's tabs or session, and the thumbnails it makes (tens of
// thousands per run, in the temporary folder) go when `home` does. Call before the application
// object is made.
inline void usePrivateHome(const QTemporaryDir& home) {
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.path().toUtf8() + '/' + name);
    const QString temporary = home.filePath(QStringLiteral("TMPDIR"));
    QDir().mkpath(temporary);
    qputenv("TMPDIR", temporary.toUtf8());
}

} // namespace zorvek::bench
