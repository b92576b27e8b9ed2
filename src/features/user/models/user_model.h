#pragma once

#include <QString>

#include <nlohmann/json.hpp>
#include <optional>

namespace zorvek {

// The signed-in user's profile as the service keeps it. Of the whole document the program keeps
// the profile photo's address (the dashboard's profile button shows it).
struct UserModel {
    std::optional<QString> profilePhotoUrl;

    // Reads the "data" member of the profile answer and checks it in full: every nested document
    // must have its required members with the right types, or the whole profile is unreadable
    // (JsonDecodeError naming the first member at fault).
    static UserModel fromJson(const nlohmann::json& data);

    QString toString() const;

    bool operator==(const UserModel&) const = default;
};

} // namespace zorvek
