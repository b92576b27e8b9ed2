#pragma once

#include "core/async/task.h"
#include "core/network/api_response.h"
#include "features/uploader/data/event_detail.h"

#include <QString>

namespace zorvek {

// Where the upload queue learns an album's size limit. EventSettingsRepository is the real one.
class AlbumSettingsSource {
public:
    virtual ~AlbumSettingsSource() = default;

    // Never fails: every failure comes back as an envelope.
    virtual Task<ApiResponse<EventDetail>> getEventDetail(QString albumId) = 0;
};

} // namespace zorvek
