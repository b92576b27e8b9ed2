#pragma once

#include <QByteArray>
#include <QTemporaryDir>

namespace zorvek::bench {

// Points the user's data, configuration and cache folders into `home`, so that a benchmark never
// touches the user's tabs or session. Call before the application object is made.
inline void usePrivateHome(const QTemporaryDir& home) {
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.path().toUtf8() + '/' + name);
}

} // namespace zorvek::bench
