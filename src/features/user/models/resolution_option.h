#pragma once

#include <nlohmann/json.hpp>

namespace zorvek {

// One size choice of a profile's or an album's photo settings: whether it is the selected one.
struct ResolutionOption {
    bool selected = false;

    // Requires "selected" (flag) and "description" (text, checked and dropped). Throws
    // JsonDecodeError.
    static ResolutionOption fromJson(const nlohmann::json& json);

    bool operator==(const ResolutionOption&) const = default;
};

} // namespace zorvek
