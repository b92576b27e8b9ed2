/*
 * Appends log lines to one file and rotates it once a line would push it past its size limit. The
 * constructor only records the settings, so open() must succeed before write() does anything;
 * write() decides when to rotate and rotate() shifts the numbered copies, reopens the path and
 * sets how much more data must arrive before a failed move is tried again. m_size tracks the open
 * file's length so that no line has to query the file system.
 */
#include "core/logging/rotating_log_file.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace zorvek {

// Clamps the limits: a size of zero or less becomes 1 byte, and a negative count of kept files
// becomes 0, which deletes the full file instead of keeping any copy.
RotatingLogFile::RotatingLogFile(QString path, qint64 maxBytes, int keptFiles)
    : m_path(std::move(path))
    , m_maxBytes(std::max<qint64>(maxBytes, 1))
    , m_keptFiles(std::max(keptFiles, 0))
    , m_file(m_path) {}

// Puts the number before the last extension: "logs/app.log" with index 2 gives "logs/app.2.log",
// and "logs/app" with no extension gives "logs/app.2".
QString RotatingLogFile::rotatedPath(int index) const {
    const QFileInfo info(m_path);
    const QString suffix = info.suffix();
    const QString base = info.path() + u'/' + info.completeBaseName();
    const QString number = QString::number(index);
    return suffix.isEmpty() ? base + u'.' + number : base + u'.' + number + u'.' + suffix;
}

bool RotatingLogFile::open(QString* error) {
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("the folder %1 could not be created")
                         .arg(QDir::toNativeSeparators(folder));
        return false;
    }
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = m_file.errorString();
        return false;
    }
    // In append mode the file may already hold an earlier run's lines, so the count starts from
    // its current length.
    m_size = m_file.size();
    m_nextAttemptAt = 0;
    return true;
}

bool RotatingLogFile::write(QByteArrayView line, QString* error) {
    if (!m_file.isOpen())
        return false;
    // An empty file never rotates, so a single line longer than the limit is still written. For
    // example, with a 100-byte limit, 90 bytes written and a 20-byte line, 110 > 100 and the file
    // rotates first.
    if (m_size > 0 && m_size + line.size() > m_maxBytes && m_size >= m_nextAttemptAt) {
        if (!rotate(error))
            return false;
    }
    const qint64 written = m_file.write(line.data(), line.size());
    if (written != line.size()) {
        if (error)
            *error = m_file.errorString();
        return false;
    }
    m_size += written;
    return m_file.flush();
}

bool RotatingLogFile::rotate(QString* error) {
    m_file.close();
    bool moved = true;
    if (m_keptFiles == 0) {
        moved = QFile::remove(m_path);
    } else {
        // Renaming runs from the oldest copy to the newest, so each target name is already free
        // when it is used.
        QFile::remove(rotatedPath(m_keptFiles));
        for (int index = m_keptFiles - 1; index >= 1; --index) {
            if (QFile::exists(rotatedPath(index)))
                QFile::rename(rotatedPath(index), rotatedPath(index + 1));
        }
        moved = QFile::rename(m_path, rotatedPath(1));
    }
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = m_file.errorString();
        return false;
    }
    m_size = m_file.size();
    // Keep writing to the old file when it could not be moved, and try again later.
    m_nextAttemptAt = moved ? 0 : m_size + std::max<qint64>(m_maxBytes / 8, 4096);
    return true;
}

} // namespace zorvek
