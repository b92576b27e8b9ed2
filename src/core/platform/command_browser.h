#pragma once

#include "core/platform/browser.h"

#include <QStringList>

namespace zorvek {

// Opens addresses with a configured program: the command's program with its arguments and the
// address as one last argument, started detached; no shell ever sees the address. The
// installation's "browser_command" setting picks it (a kiosk browser, a test's headless one).
class CommandBrowser final : public Browser {
public:
    // `command`: the program, then its arguments; must not be empty.
    explicit CommandBrowser(QStringList command);

protected:
    bool launch(const QUrl& url) override;

private:
    QStringList m_command;
};

// The configured command's browser when there is one, else the system's default browser.
std::unique_ptr<Browser> createBrowser(const std::optional<QStringList>& command);

} // namespace zorvek
