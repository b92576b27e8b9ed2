/*
 * Turns Apple's one-time "user" JSON text into a fallback email and an optional display name.
 * optionalText reads one string member, and any parse or type failure lands in readAppleUser's
 * single catch.
 */
#include "features/auth/data/apple_user.h"

#include <nlohmann/json.hpp>

namespace zorvek {

namespace {

// A text member, "" when absent; anything else is a malformed field.
QString optionalText(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end())
        return QString();
    // A member that is not a string makes get throw nlohmann::json's type_error, which
    // readAppleUser catches.
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

AppleUser readAppleUser(const std::optional<QString>& field) {
    AppleUser user;
    if (!field)
        return user;
    try {
        const nlohmann::json document = nlohmann::json::parse(field->toStdString());
        if (!document.is_object())
            return user;
        user.fallbackEmail = optionalText(document, "email");
        const auto name = document.find("name");
        if (name != document.end() && name->is_object()) {
            // For example, {"firstName":"Ann"} joins to "Ann " and trims to "Ann"; an empty name
            // object gives "" rather than no name.
            const QString joined =
                optionalText(*name, "firstName") + u' ' + optionalText(*name, "lastName");
            user.displayName = joined.trimmed();
        }
    } catch (const nlohmann::json::exception&) {
        // The catch clears only the name, so an email read before a failure inside "name" stays.
        user.displayName.reset();
    }
    return user;
}

} // namespace zorvek
