#include "core/platform/command_browser.h"

#include <QProcess>

#include <stdexcept>
#include <utility>

namespace zorvek {

CommandBrowser::CommandBrowser(QStringList command)
    : m_command(std::move(command)) {
    if (m_command.isEmpty())
        throw std::invalid_argument("CommandBrowser needs a program");
}

bool CommandBrowser::launch(const QUrl& url) {
    QStringList arguments = m_command.mid(1);
    // Fully encoded: plain ASCII with no spaces, so the program receives exactly one address.
    arguments << url.toString(QUrl::FullyEncoded);
    return QProcess::startDetached(m_command.first(), arguments);
}

std::unique_ptr<Browser> createBrowser(const std::optional<QStringList>& command) {
    if (command && !command->isEmpty())
        return std::make_unique<CommandBrowser>(*command);
    return createSystemBrowser();
}

} // namespace zorvek
