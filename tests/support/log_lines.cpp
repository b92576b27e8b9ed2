/*
 * Keeps nested captures as a stack linked through m_outer, with `active` as its top. Only the
 * outermost capture installs handle() and only its end puts the earlier handler back. handle()
 * offers each message to every capture in the chain under activeMutex.
 */
#include "support/log_lines.h"

#include <QTest>

#include <algorithm>

namespace zorvek::test {

namespace {

// Guards the chain of captures against a worker thread logging while one comes or goes.
std::mutex activeMutex;
LogLines* active = nullptr; // the innermost capture; each links to the one it started inside
QtMessageHandler previousHandler = nullptr;

} // namespace

LogLines::LogLines(const QString& logName)
    : m_category("zorvek." + logName.toUtf8()) {
    std::lock_guard lock(activeMutex);
    // The new capture goes on top, and its m_outer keeps the one it started inside, so the
    // destructor can pop it again.
    m_outer = active;
    active = this;
    if (m_outer == nullptr)
        previousHandler = qInstallMessageHandler(&LogLines::handle);
}

LogLines::~LogLines() {
    std::lock_guard lock(activeMutex);
    // Popping assumes this capture is the top, which is why captures must end in reverse order of
    // their start.
    active = m_outer;
    if (m_outer == nullptr)
        qInstallMessageHandler(previousHandler);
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

// A line taken by any capture is not forwarded. Other lines go to the earlier handler after
// activeMutex is released, so that handler runs without the lock held.
void LogLines::handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    QtMessageHandler previous = nullptr;
    {
        std::lock_guard lock(activeMutex);
        bool captured = false;
        for (LogLines* capture = active; capture != nullptr; capture = capture->m_outer) {
            // QByteArray compared with const char* compares the contents, so the category name
            // must match exactly.
            if (context.category != nullptr && capture->m_category == context.category) {
                std::lock_guard linesLock(capture->m_mutex);
                capture->m_lines.append(message);
                captured = true;
            }
        }
        if (captured)
            return;
        previous = previousHandler;
    }
    if (previous != nullptr)
        previous(type, context, message);
}

} // namespace zorvek::test
