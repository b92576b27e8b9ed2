#pragma once

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace zorvek {

// Opens web addresses in the user's default browser. Only absolute http and https addresses with
// a host get through open(); everything else (javascript:, file:, relative or malformed text) is
// refused before any implementation sees it, so no implementation can hand it to the OS.
class Browser {
public:
    virtual ~Browser() = default;

    // False when the address is refused or the browser could not be started.
    bool open(const QString& address);

    // The address as it will be launched, or nothing when it is refused.
    static std::optional<QUrl> webAddress(const QString& address);

protected:
    // Receives only addresses that passed webAddress().
    virtual bool launch(const QUrl& url) = 0;
};

std::unique_ptr<Browser> createSystemBrowser();

} // namespace zorvek
