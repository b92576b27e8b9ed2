/*
 * Turns the version service's raw body into an UpdateInfoModel, rejecting blank or non-JSON bodies
 * before fromJson checks the object member by member.
 */
#include "features/updater/data/models/update_info_model.h"

#include "core/network/json_decode_error.h"
#include "core/network/json_fields.h"

namespace zorvek {

UpdateInfoModel UpdateInfoModel::fromJson(const nlohmann::json& json) {
    jsonFields::expectObject(json, "version answer");
    UpdateInfoModel info{.versionName = jsonFields::requiredString(json, "versionName"),
                         .versionCode = jsonFields::requiredInteger(json, "versionCode"),
                         .downloadUrl = jsonFields::requiredString(json, "downloadUrl")};
    static_cast<void>(jsonFields::nullableString(json, "releaseNotes"));
    return info;
}

UpdateInfoModel decodeUpdateInfo(QByteArrayView body) {
    // A body of only spaces and newlines counts as empty.
    if (body.trimmed().isEmpty())
        throw JsonDecodeError("the version answer is empty");
    // Parsing without exceptions yields a discarded value on bad text, so that failure becomes a
    // JsonDecodeError like the others.
    const nlohmann::json document = nlohmann::json::parse(body.begin(), body.end(), nullptr,
                                                          /*allow_exceptions=*/false);
    if (document.is_discarded())
        throw JsonDecodeError("the version answer is not JSON");
    return UpdateInfoModel::fromJson(document);
}

} // namespace zorvek
