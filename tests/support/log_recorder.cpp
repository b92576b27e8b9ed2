/*
 * Holds a single global recorder; the constructor asserts that no other one is active. Its handler
 * stores each message with its category and a redacted copy of the text, and passes the original,
 * unredacted text on to the handler that was installed before. The destructor puts that handler
 * back.
 */
#include "support/log_recorder.h"

#include "core/logging/log_redactor.h"

namespace zorvek::test {

namespace {

LogRecorder* active = nullptr;

} // namespace

LogRecorder::LogRecorder() {
    Q_ASSERT(active == nullptr);
    active = this;
    m_previous = qInstallMessageHandler(&LogRecorder::handle);
}

LogRecorder::~LogRecorder() {
    qInstallMessageHandler(m_previous);
    active = nullptr;
}

QStringList LogRecorder::messages(const QString& category) const {
    QStringList found;
    for (const Entry& entry : m_entries) {
        if (entry.category == category)
            found << entry.message;
    }
    return found;
}

QString LogRecorder::all() const {
    QStringList lines;
    for (const Entry& entry : m_entries)
        lines << entry.message;
    return lines.join(u'\n');
}

void LogRecorder::handle(QtMsgType type, const QMessageLogContext& context,
                         const QString& message) {
    if (active != nullptr) {
        active->m_entries.append(
            {.category = QString::fromLatin1(context.category ? context.category : "default"),
             .type = type,
             .message = redact(message)});
        // Forwarding only while a recorder is active keeps the handler a no-op between destruction
        // and reinstallation.
        if (active->m_previous != nullptr)
            active->m_previous(type, context, message);
    }
}

} // namespace zorvek::test
