#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>

namespace zorvek {

// An append-only log file that moves itself aside when it reaches its size limit:
// "name.log" becomes "name.1.log", "name.1.log" becomes "name.2.log" and so on, and the oldest
// beyond `keptFiles` is deleted. The extension stays last so the files open with a double click.
// Not thread-safe: the log handler serialises writers.
class RotatingLogFile {
public:
    RotatingLogFile(QString path, qint64 maxBytes, int keptFiles);

    // Creates the folder and opens the file for appending. On failure `error` says why.
    bool open(QString* error);
    bool isOpen() const { return m_file.isOpen(); }

    // Writes one line (with its line end), rotating first when it would not fit. Each line is
    // flushed at once, so what a crash leaves behind is complete up to the last line.
    bool write(QByteArrayView line, QString* error);

    const QString& path() const { return m_path; }
    // "<folder>/name.<index>.log" for the file `index` rotations old.
    QString rotatedPath(int index) const;

private:
    bool rotate(QString* error);

    QString m_path;
    qint64 m_maxBytes;
    int m_keptFiles;
    QFile m_file;
    qint64 m_size = 0;
    // After a failed rotation (a viewer holding the file on Windows) the next attempt waits for
    // this much more data instead of retrying on every line.
    qint64 m_nextAttemptAt = 0;
};

} // namespace zorvek
