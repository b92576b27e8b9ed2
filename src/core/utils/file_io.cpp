/*
 * Blocking whole-file read, replace and delete; each failure becomes a FileAccessError with the
 * action, the path and the file system's reason.
 */
#include "core/utils/file_io.h"

#include "core/utils/file_access_error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zorvek {

QByteArray readWholeFile(const QString& path) {
    QFile file(path);
    // The folder check runs before opening, so a folder fails with a plain reason rather than
    // whatever opening or reading it would report.
    if (QFileInfo(path).isDir())
        throw FileAccessError(QStringLiteral("read"), path, QStringLiteral("Is a directory"));
    if (!file.open(QIODevice::ReadOnly))
        throw FileAccessError(QStringLiteral("read"), path, file.errorString());
    const qint64 expected = file.size();
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileAccessError(QStringLiteral("read"), path, file.errorString());
    // The size was taken when the file was opened. A file that has shrunk since then is refused,
    // for example with "read 600 of 1000 bytes". A file that has grown is returned whole.
    if (bytes.size() < expected)
        throw FileAccessError(
            QStringLiteral("read"), path,
            QStringLiteral("read %1 of %2 bytes").arg(bytes.size()).arg(expected));
    return bytes;
}

void writeFileDurably(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileAccessError(QStringLiteral("write"), path, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        // The reason is read before cancelWriting, so the message keeps the write's own error.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileAccessError(QStringLiteral("write"), path, reason);
    }
    // commit() flushes the temporary file to disk before renaming it over the target.
    if (!file.commit())
        throw FileAccessError(QStringLiteral("write"), path, file.errorString());
}

bool removeFileIfPresent(const QString& path) {
    const QFileInfo info(path);
    // exists() follows links, so a dangling link reads as absent; the isSymLink test lets such a
    // link still be deleted.
    if (!info.exists() && !info.isSymLink())
        return false;
    QFile file(path);
    if (!file.remove())
        throw FileAccessError(QStringLiteral("delete"), path, file.errorString());
    return true;
}

} // namespace zorvek
