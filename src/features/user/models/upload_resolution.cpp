/*
 * Reads the upload size choices, running each of the five options through
 * ResolutionOption::fromJson.
 */
#include "features/user/models/upload_resolution.h"

#include "core/network/json_fields.h"

namespace zorvek {

UploadResolution UploadResolution::fromJson(const nlohmann::json& json) {
    using jsonFields::requiredObject;
    jsonFields::expectObject(json, "upload resolution");
    // "original" is parsed only as a check and its result is discarded, so a malformed one still
    // fails the whole read.
    ResolutionOption::fromJson(requiredObject(json, "original"));
    return UploadResolution{
        .large = ResolutionOption::fromJson(requiredObject(json, "large")),
        .medium = ResolutionOption::fromJson(requiredObject(json, "medium")),
        .small = ResolutionOption::fromJson(requiredObject(json, "small")),
        .mini = ResolutionOption::fromJson(requiredObject(json, "mini")),
    };
}

} // namespace zorvek
