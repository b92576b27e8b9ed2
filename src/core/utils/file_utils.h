#pragma once

#include <QString>

namespace zorvek::FileUtils {

// Paths are split at the platform's separator only (backslash on Windows, slash elsewhere).
inline constexpr QChar separator =
#ifdef Q_OS_WIN
    u'\\';
#else
    u'/';
#endif

// From the last "." anywhere in the path to its end, dot included; "" when there is none.
QString extension(const QString& path);
// True for .jpg, .jpeg and .png in any case, judged by the last dot of the whole path.
bool isImageFile(const QString& path);
// The text after the last separator; the whole path when there is none.
QString fileName(const QString& path);
// "512 B", "1.5 KB", "3.2 MB", or "--" when the size cannot be read. The first answer for a path
// is kept for the rest of the run (also "--"), so a list redraw never touches the disk twice.
QString fileSizeString(const QString& path);
// The last two non-empty pieces of a longer path joined by the separator; shorter paths unchanged.
QString truncatePath(const QString& path);

} // namespace zorvek::FileUtils
