#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace zorvek::test {

// Records every log message (named logs and console lines alike) for its lifetime, as the
// program's handler would write it (redacted), and passes each on to that handler. One at a
// time.
class LogRecorder {
public:
    struct Entry {
        QString category; // "zorvek.ApiService", "zorvek.console", ...
        QtMsgType type;
        QString message;
    };

    LogRecorder();
    ~LogRecorder();
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    const QList<Entry>& entries() const { return m_entries; }
    // The messages of one category, in order.
    QStringList messages(const QString& category) const;
    // Every message, one after the other: what a support person would read.
    QString all() const;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QList<Entry> m_entries;
    QtMessageHandler m_previous;
};

} // namespace zorvek::test
