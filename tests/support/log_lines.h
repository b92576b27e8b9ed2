#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

namespace zorvek::test {

// Collects, for its lifetime, every line written to one named log (e.g. "ImageProcessor",
// the category "zorvek.ImageProcessor"), whatever the level and from whatever thread; other
// messages pass on to the handler that was installed before. Captures may nest (each one that
// matches gets the line); they end in the reverse order of their start.
class LogLines {
public:
    explicit LogLines(const QString& logName);
    ~LogLines();
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    QStringList lines() const;
    // How many captured lines are exactly `line`.
    qsizetype count(const QString& line) const;
    bool contains(const QString& line) const { return count(line) > 0; }
    // Lines that start with `prefix`.
    QStringList startingWith(const QString& prefix) const;
    // Runs the event loop until `line` has been captured or `timeoutMs` has passed.
    bool waitFor(const QString& line, int timeoutMs = 10000) const;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QByteArray m_category;
    QStringList m_lines;
    mutable std::mutex m_mutex;
    LogLines* m_outer = nullptr;
};

} // namespace zorvek::test
