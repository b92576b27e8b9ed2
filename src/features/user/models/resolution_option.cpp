/*
 * Reads one resolution option, requiring "description" to be text although only "selected" is
 * kept.
 */
#include "features/user/models/resolution_option.h"

#include "core/network/json_fields.h"

namespace zorvek {

ResolutionOption ResolutionOption::fromJson(const nlohmann::json& json) {
    jsonFields::expectObject(json, "resolution option");
    jsonFields::requiredString(json, "description");
    return ResolutionOption{.selected = jsonFields::requiredBool(json, "selected")};
}

} // namespace zorvek
