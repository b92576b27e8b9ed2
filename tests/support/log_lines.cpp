#include "support/log_lines.h"

#include <QTest>

#include <algorithm>

namespace zorvek::test {

namespace {

// Guards `active` against a worker thread logging while a capture comes or goes.
std::mutex activeMutex;
LogLines* active = nullptr;

} // namespace

LogLines::LogLines(const QString& logName)
    : m_category("zorvek." + logName.toUtf8()) {
    std::lock_guard lock(activeMutex);
    active = this;
    m_previous = qInstallMessageHandler(&LogLines::handle);
}

LogLines::~LogLines() {
    std::lock_guard lock(activeMutex);
    qInstallMessageHandler(m_previous);
    active = nullptr;
}

QStringList LogLines::lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
}

qsizetype LogLines::count(const QString& line) const {
    std::lock_guard lock(m_mutex);
    return std::count(m_lines.cbegin(), m_lines.cend(), line);
}

QStringList LogLines::startingWith(const QString& prefix) const {
    std::lock_guard lock(m_mutex);
    QStringList found;
    for (const QString& line : m_lines)
        if (line.startsWith(prefix))
            found.append(line);
    return found;
}

bool LogLines::waitFor(const QString& line, int timeoutMs) const {
    return QTest::qWaitFor([&] { return contains(line); }, timeoutMs);
}

void LogLines::handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    QtMessageHandler previous = nullptr;
    {
        std::lock_guard lock(activeMutex);
        if (active == nullptr)
            return;
        if (context.category != nullptr && active->m_category == context.category) {
            std::lock_guard linesLock(active->m_mutex);
            active->m_lines.append(message);
            return;
        }
        previous = active->m_previous;
    }
    if (previous != nullptr)
        previous(type, context, message);
}

} // namespace zorvek::test
