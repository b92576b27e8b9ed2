#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the warnings of one logging category for the lifetime of the object.
class LogCapture {
public:
    explicit LogCapture(const char* category = "zorvek.platform");
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& warnings() const { return m_warnings; }
    bool anyContains(const QString& text) const;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QByteArray m_category;
    QStringList m_warnings;
    QtMessageHandler m_previous;
};
