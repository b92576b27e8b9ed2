#include "features/watcher/data/folder_image_search.h"

#include "core/async/worker_pool.h"
#include "core/utils/file_utils.h"

#include <QDir>
#include <QDirIterator>

#include <memory>
#include <utility>

namespace zorvek {

QStringList _scanFoldersForImages(const QStringList& folders) {
    QStringList found;
    for (const QString& folder : folders) {
        // The iterator remembers the links it followed, so a link back up the tree ends there
        // instead of looping; what it cannot open it passes over.
        QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (entries.hasNext()) {
            const QString path = QDir::toNativeSeparators(entries.next());
            if (FileUtils::isImageFile(path))
                found.append(path);
        }
    }
    return found;
}

Task<QStringList> scanFoldersForImagesInBackground(QStringList folders) {
    // One thread per search: a large tree on one tab does not delay another tab's search, and
    // the thread is joined when the search is over.
    auto thread = std::make_unique<WorkerPool>(QStringLiteral("folder-search"), 1);
    auto search =
        thread->run([folders = std::move(folders)]() { return _scanFoldersForImages(folders); });
    QStringList found = co_await std::move(search);
    co_return found;
}

} // namespace zorvek
