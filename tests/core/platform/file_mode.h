#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

// The permission bits of `path` as the OS keeps them (0600, 0700...), or -1 when it is missing.
inline int fileMode(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 07777);
}
