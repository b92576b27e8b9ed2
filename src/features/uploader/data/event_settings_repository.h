#pragma once

#include "core/async/task.h"
#include "core/constants/api_constants.h"
#include "core/network/api_response.h"
#include "features/uploader/data/album_settings_source.h"
#include "features/uploader/data/event_detail.h"

#include <QString>

namespace zorvek {

class ApiService;

// Reads an album's settings from the gateway. Keeps no state: the upload queue caches what it
// needs per album. Application-wide; UI thread only; the ApiService must outlive the calls.
class EventSettingsRepository final : public AlbumSettingsSource {
public:
    EventSettingsRepository(ApiService& api, ApiConstants constants);

    // GET /api/v3/event-settings/{albumId}, read by EventDetail::fromAnswer; an answer it
    // refuses ends as a client error. Never throws.
    Task<ApiResponse<EventDetail>> getEventDetail(QString albumId) override;

private:
    ApiService& m_api;
    ApiConstants m_constants;
};

} // namespace zorvek
