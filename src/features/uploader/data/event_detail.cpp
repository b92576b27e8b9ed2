#include "features/uploader/data/event_detail.h"

#include "core/network/json_fields.h"

namespace zorvek {

EventDetail EventDetail::fromAnswer(const nlohmann::json& body) {
    jsonFields::expectObject(body, "the album settings answer");
    const nlohmann::json& data = jsonFields::requiredObject(body, "data");
    // The id is part of the document's contract even though nothing here uses it: an answer
    // without it is not the settings document.
    jsonFields::requiredString(data, "id");
    return EventDetail{.uploadResolution = UploadResolution::fromJson(
                           jsonFields::requiredObject(data, "upload_resolution"))};
}

} // namespace zorvek
