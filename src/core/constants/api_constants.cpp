/*
 * Builds the gateway and update-check addresses from the two configured URLs. Each gateway
 * endpoint is the fully encoded base with a fixed path appended as text, and an id goes in as one
 * percent-encoded segment. The version-check address is derived from the relay URL on its first
 * request and then kept in m_versionCheck.
 */
#include "core/constants/api_constants.h"

#include <QRegularExpression>

#include <utility>

namespace zorvek {

namespace {

// An id goes into the path as one segment, whatever characters it holds.
QString segment(const QString& id) {
    // Only unreserved characters stay as they are, so the id "a/b c" becomes "a%2Fb%20c" and
    // cannot add a segment or a query.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

} // namespace

ApiConstants::ApiConstants(QUrl gatewayBaseUrl, QUrl relayUrl)
    : m_gatewayBase(std::move(gatewayBaseUrl))
    , m_relay(std::move(relayUrl)) {}

QUrl ApiConstants::onGateway(const QString& path) const {
    return QUrl(m_gatewayBase.toString(QUrl::FullyEncoded) + path, QUrl::StrictMode);
}

QUrl ApiConstants::userProfile() const {
    return onGateway(QStringLiteral("/user/single"));
}

QUrl ApiConstants::eventsSections() const {
    return onGateway(QStringLiteral("/api/v3/events/sections"));
}

QUrl ApiConstants::eventsSearch() const {
    return onGateway(QStringLiteral("/events/text"));
}

QUrl ApiConstants::createEvent() const {
    return onGateway(QStringLiteral("/api/v3/android/event"));
}

QUrl ApiConstants::mediaLink() const {
    return onGateway(QStringLiteral("/api/v3/media/link"));
}

QUrl ApiConstants::createSectionEndpoint(const QString& eventId) const {
    return onGateway(QStringLiteral("/api/v3/events/") + segment(eventId) +
                     QStringLiteral("/sections"));
}

QUrl ApiConstants::eventSettingsEndpoint(const QString& eventId) const {
    return onGateway(QStringLiteral("/api/v3/event-settings/") + segment(eventId));
}

QUrl ApiConstants::updateVersionCheckEndpoint() const {
    if (!m_versionCheck) {
        // Compiled once for the whole process; "/?" also accepts a relay ending in "/callback/".
        static const QRegularExpression callbackAtEnd(QStringLiteral("/callback/?$"));
        QString relay = m_relay.toString(QUrl::FullyEncoded);
        const QRegularExpressionMatch match = callbackAtEnd.match(relay);
        if (match.hasMatch())
            relay.remove(match.capturedStart(), match.capturedLength());
        m_versionCheck = QUrl(relay + QStringLiteral("/version"), QUrl::StrictMode);
    }
    return *m_versionCheck;
}

} // namespace zorvek
