#pragma once

#include "features/user/models/user_model.h"

#include <nlohmann/json.hpp>
#include <optional>

namespace zorvek {

// The profile of a whole /user/single answer body, which must be an object; nothing when its
// "data" is null or absent (an account the service does not know). Logs the document with its
// passwords withheld. Throws JsonDecodeError when the profile does not read.
std::optional<UserModel> readProfileAnswer(const nlohmann::json& body);

} // namespace zorvek
