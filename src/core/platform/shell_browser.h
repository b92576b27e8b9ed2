#pragma once

#include "core/platform/browser.h"

namespace zorvek {

// Opens the address with the shell's "open" verb (ShellExecuteW), the way Explorer opens a link.
class ShellBrowser final : public Browser {
protected:
    bool launch(const QUrl& url) override;
};

} // namespace zorvek
