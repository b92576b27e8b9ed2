#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace zorvek {

// The gateway's addresses, made from the configured base address (https, no trailing slash), and
// the sign-in relay's. Cheap to copy; the version-check address is worked out once per value.
class ApiConstants {
public:
    ApiConstants(QUrl gatewayBaseUrl, QUrl relayUrl);

    const QUrl& gatewayBaseUrl() const noexcept { return m_gatewayBase; }
    // The sign-in relay, ending in "/callback".
    const QUrl& relayUrl() const noexcept { return m_relay; }

    QUrl userProfile() const;                                 // GET  /user/single
    QUrl eventsSections() const;                              // GET  /api/v3/events/sections
    QUrl eventsSearch() const;                                // GET  /events/text
    QUrl createEvent() const;                                 // POST /api/v3/android/event
    QUrl mediaLink() const;                                   // POST /api/v3/media/link
    QUrl createSectionEndpoint(const QString& eventId) const; // POST /api/v3/events/{id}/sections
    QUrl eventSettingsEndpoint(const QString& eventId) const; // GET  /api/v3/event-settings/{id}

    // The relay address without its final "/callback" (or "/callback/"), then "/version".
    QUrl updateVersionCheckEndpoint() const;

private:
    QUrl onGateway(const QString& path) const;

    QUrl m_gatewayBase;
    QUrl m_relay;
    mutable std::optional<QUrl> m_versionCheck;
};

} // namespace zorvek
