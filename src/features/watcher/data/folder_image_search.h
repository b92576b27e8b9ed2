#pragma once

#include "core/async/task.h"

#include <QStringList>

namespace zorvek {

// The photos (".jpg", ".jpeg", ".png" in any case) anywhere below the given folders, links
// followed: each folder in the given order, its files in listing order, with the platform's
// separators. A folder that cannot be listed contributes nothing; unreadable subfolders are
// skipped. Blocking: runs on the calling thread.
QStringList _scanFoldersForImages(const QStringList& folders);

// The same search on a worker thread of its own, started for this search and ended with it; the
// folder paths go in and the found paths come back. Never fails for a folder that cannot be read.
Task<QStringList> scanFoldersForImagesInBackground(QStringList folders);

} // namespace zorvek
