#include "core/platform/xdg_browser.h"

#include <QProcess>

#include <utility>

namespace zorvek {

XdgBrowser::XdgBrowser(QString launcher)
    : m_launcher(std::move(launcher)) {}

bool XdgBrowser::launch(const QUrl& url) {
    // Fully encoded: plain ASCII with no spaces, so the opener receives exactly one address.
    const QString address = url.toString(QUrl::FullyEncoded);
    return QProcess::startDetached(m_launcher, {address});
}

std::unique_ptr<Browser> createSystemBrowser() {
    return std::make_unique<XdgBrowser>();
}

} // namespace zorvek
