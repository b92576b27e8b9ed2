#include "log_capture.h"

#include <algorithm>

namespace {

LogCapture* active = nullptr;

} // namespace

LogCapture::LogCapture(const char* category)
    : category_(category) {
    active = this;
    previous_ = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(previous_);
    active = nullptr;
}

bool LogCapture::anyContains(const QString& text) const {
    return std::ranges::any_of(warnings_, [&](const QString& line) { return line.contains(text); });
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (active != nullptr && type == QtWarningMsg && context.category != nullptr &&
        active->category_ == context.category) {
        active->warnings_.append(message);
        return;
    }
    if (active != nullptr && active->previous_ != nullptr)
        active->previous_(type, context, message);
}
