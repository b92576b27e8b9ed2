#pragma once

#include <QByteArray>
#include <QString>

namespace zorvek {

// Blocking whole-file operations for the services' I/O threads; never call them on the UI
// thread. Each throws FileAccessError with the file system's reason.

// The whole file. A folder, a missing file or a short read is an error.
QByteArray readWholeFile(const QString& path);

// Replaces the file's content with `bytes` through a temporary file that is flushed to disk and
// renamed over the target, so the file never holds a partial write.
void writeFileDurably(const QString& path, const QByteArray& bytes);

// Deletes the file if it exists; returns whether there was one.
bool removeFileIfPresent(const QString& path);

} // namespace zorvek
