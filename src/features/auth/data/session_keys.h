#pragma once

#include <QLatin1StringView>

namespace zorvek::sessionKeys {

// Where AuthUser lives in the preferences store, one value per key.
inline constexpr QLatin1StringView idToken{"auth_token"};
inline constexpr QLatin1StringView refreshToken{"auth_refresh_token"};
inline constexpr QLatin1StringView uid{"auth_uid"};
inline constexpr QLatin1StringView email{"auth_email"};
inline constexpr QLatin1StringView provider{"auth_provider"};
// Whole milliseconds since the Unix epoch.
inline constexpr QLatin1StringView expiresAt{"auth_expires_at"};
// Absent when the user has no display name.
inline constexpr QLatin1StringView displayName{"auth_display_name"};

// The provider of a stored session written before the provider was recorded.
inline constexpr QLatin1StringView defaultProvider{"password"};

} // namespace zorvek::sessionKeys
