/*
 * Fetches one album's settings by handing its endpoint path and EventDetail::fromAnswer, which
 * reads the answer body, to ApiService::get, then awaiting that request.
 */
#include "features/uploader/data/event_settings_repository.h"

#include "core/network/api_service.h"

#include <utility>

namespace zorvek {

EventSettingsRepository::EventSettingsRepository(ApiService& api, ApiConstants constants)
    : m_api(api)
    , m_constants(std::move(constants)) {}

Task<ApiResponse<EventDetail>> EventSettingsRepository::getEventDetail(QString albumId) {
    auto fetching = m_api.get<EventDetail>(m_constants.eventSettingsEndpoint(albumId),
                                           &EventDetail::fromAnswer);
    co_return co_await std::move(fetching);
}

} // namespace zorvek
