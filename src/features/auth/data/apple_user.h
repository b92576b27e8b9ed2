#pragma once

#include <QString>

#include <optional>

namespace zorvek {

// What Apple's "user" field (sent on the first authorization only) adds to a sign-in.
struct AppleUser {
    // The email to use when Firebase returns none; "" when Apple gave none.
    QString fallbackEmail;
    // "firstName lastName" trimmed, each part absent read as ""; nothing without a "name"
    // object or when the field could not be read.
    std::optional<QString> displayName;
};

// Reads the field, a JSON object. A malformed field gives no display name, but keeps an email
// already read from it.
AppleUser readAppleUser(const std::optional<QString>& field);

} // namespace zorvek
