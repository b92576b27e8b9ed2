#include "features/uploader/data/event_settings_repository.h"

#include "core/network/api_service.h"
#include "core/network/json_fields.h"

#include <utility>

namespace zorvek {

EventSettingsRepository::EventSettingsRepository(ApiService& api, ApiConstants constants)
    : m_api(api)
    , m_constants(std::move(constants)) {}

EventDetail EventSettingsRepository::readEventDetail(const nlohmann::json& body) {
    jsonFields::expectObject(body, "the album settings answer");
    const nlohmann::json& data = jsonFields::requiredObject(body, "data");
    // The id is part of the document's contract even though nothing here uses it: an answer
    // without it is not the settings document.
    jsonFields::requiredString(data, "id");
    return EventDetail{.uploadResolution = UploadResolution::fromJson(
                           jsonFields::requiredObject(data, "upload_resolution"))};
}

Task<ApiResponse<EventDetail>> EventSettingsRepository::getEventDetail(QString albumId) {
    auto fetching = m_api.get<EventDetail>(m_constants.eventSettingsEndpoint(albumId),
                                           &EventSettingsRepository::readEventDetail);
    co_return co_await std::move(fetching);
}

} // namespace zorvek
