/*
 * Path text helpers for the file lists. The size label is read from disk once per path, then
 * served from a process-wide cache guarded by a mutex.
 */
#include "core/utils/file_utils.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringList>

namespace zorvek::FileUtils {

namespace {

// Binary units, with one decimal above bytes: 1023 gives "1023 B", 1536 gives "1.5 KB" and 1048576
// gives "1.0 MB".
QString sizeText(qint64 bytes) {
    constexpr qint64 kib = 1024;
    constexpr qint64 mib = 1024 * 1024;
    if (bytes < kib)
        return QStringLiteral("%1 B").arg(bytes);
    if (bytes < mib)
        return QStringLiteral("%1 KB").arg(static_cast<double>(bytes) / kib, 0, 'f', 1);
    return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / mib, 0, 'f', 1);
}

QString readSizeText(const QString& path) {
    const QFileInfo info(path);
    // Anything other than an existing regular file, such as a folder, is shown as "--".
    if (!info.exists() || !info.isFile())
        return QStringLiteral("--");
    return sizeText(info.size());
}

} // namespace

QString extension(const QString& path) {
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot < 0 ? QString() : path.mid(dot);
}

bool isImageFile(const QString& path) {
    const QString ext = extension(path).toLower();
    return ext == u".jpg" || ext == u".jpeg" || ext == u".png";
}

QString fileName(const QString& path) {
    const qsizetype cut = path.lastIndexOf(separator);
    return cut < 0 ? path : path.mid(cut + 1);
}

QString fileSizeString(const QString& path) {
    // Shared by every list of every tab; the lock keeps a worker-thread caller safe as well.
    static QMutex mutex;
    static QHash<QString, QString> sizeCache;
    {
        const QMutexLocker lock(&mutex);
        if (const auto found = sizeCache.constFind(path); found != sizeCache.constEnd())
            return *found;
    }
    // The disk is read outside the lock so other callers are not held up. Two callers racing on
    // one path may both read it; insert keeps the later text and returns it.
    QString text = readSizeText(path);
    const QMutexLocker lock(&mutex);
    return *sizeCache.insert(path, std::move(text));
}

QString truncatePath(const QString& path) {
    const QStringList pieces = path.split(separator, Qt::SkipEmptyParts);
    // "/home/u/pics/a.jpg" splits into four pieces and becomes "pics/a.jpg". "/a/b" has only two
    // pieces and comes back unchanged, leading separator included.
    if (pieces.size() > 2)
        return pieces[pieces.size() - 2] + separator + pieces.last();
    return path;
}

} // namespace zorvek::FileUtils
