#pragma once

#include "features/user/models/resolution_option.h"

#include <nlohmann/json.hpp>

namespace zorvek {

// The upload size choices, largest first. "original" is required in the document but not kept:
// choosing it means no limit, which is what none of the four being selected means as well.
struct UploadResolution {
    ResolutionOption large;
    ResolutionOption medium;
    ResolutionOption small;
    ResolutionOption mini;

    // Requires "original", "large", "medium", "small" and "mini", each a ResolutionOption.
    // Throws JsonDecodeError.
    static UploadResolution fromJson(const nlohmann::json& json);

    bool operator==(const UploadResolution&) const = default;
};

} // namespace zorvek
