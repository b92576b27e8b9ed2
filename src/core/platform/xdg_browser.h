#pragma once

#include "core/platform/browser.h"

namespace zorvek {

// Hands the address to the desktop's opener (xdg-open) as a single argument of a detached
// process; no shell ever sees it. The opener can be swapped, which tests use to record the call.
class XdgBrowser final : public Browser {
public:
    explicit XdgBrowser(QString launcher = QStringLiteral("xdg-open"));

protected:
    bool launch(const QUrl& url) override;

private:
    QString m_launcher;
};

} // namespace zorvek
