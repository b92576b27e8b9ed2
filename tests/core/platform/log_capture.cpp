/*
 * Diverts Qt warnings of one logging category into the live LogCapture's list. The constructor
 * installs a static handler and keeps the previous one, and the destructor puts that handler back.
 * Any message the capture does not take goes on to the previous handler. A single global pointer
 * means only one capture is active at a time.
 */
#include "log_capture.h"

#include <algorithm>

namespace {

LogCapture* active = nullptr;

} // namespace

LogCapture::LogCapture(const char* category)
    : m_category(category) {
    active = this;
    m_previous = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(m_previous);
    active = nullptr;
}

bool LogCapture::anyContains(const QString& text) const {
    return std::ranges::any_of(m_warnings,
                               [&](const QString& line) { return line.contains(text); });
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (active != nullptr && type == QtWarningMsg && context.category != nullptr &&
        active->m_category == context.category) {
        active->m_warnings.append(message);
        return;
    }
    if (active != nullptr && active->m_previous != nullptr)
        active->m_previous(type, context, message);
}
