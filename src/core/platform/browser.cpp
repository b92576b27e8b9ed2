#include "core/platform/browser.h"

#include "core/platform/platform_log.h"

namespace zorvek {

std::optional<QUrl> Browser::webAddress(const QString& address) {
    // Strict parsing refuses spaces, control characters and other text a URL cannot carry.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    if (url.host().isEmpty())
        return std::nullopt;
    return url;
}

bool Browser::open(const QString& address) {
    const auto url = webAddress(address);
    if (!url) {
        // Only the scheme is logged: a refused address may still carry a code or a token.
        const QString scheme = QUrl(address).scheme();
        qCWarning(lcPlatform).noquote()
            << "Refused to open an address in the browser: not an absolute http or https address"
            << (scheme.isEmpty() ? QStringLiteral("(no scheme)")
                                 : QStringLiteral("(scheme %1)").arg(scheme));
        return false;
    }
    if (!launch(*url)) {
        qCWarning(lcPlatform) << "The browser could not be started for"
                              << url->toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
        return false;
    }
    return true;
}

} // namespace zorvek
