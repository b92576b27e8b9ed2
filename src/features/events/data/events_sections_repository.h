#pragma once

#include "core/async/task.h"
#include "core/constants/api_constants.h"
#include "core/network/api_response.h"
#include "features/events/data/album_catalog.h"
#include "features/events/data/event_search_model.h"
#include "features/events/data/events_sections_data.h"

#include <QList>
#include <QString>

#include <optional>

namespace zorvek {

class ApiService;

// The service's albums and their sections: list them page by page, search them, create an album
// or a section. Keeps no state; every call completes with an envelope and never throws. A
// malformed answer fails whole (client error), never in part.
class EventsSectionsRepository final : public AlbumCatalog {
public:
    EventsSectionsRepository(ApiService& api, ApiConstants constants);

    // One page of albums. An empty cursor asks for the first page with no query at all; any
    // other cursor is the previous page's `next`, of which only the query parameters are sent,
    // always to the listing path on the configured gateway.
    Task<ApiResponse<EventsSectionsData>> getEventsSections(QString cursor = {}) override;

    // Albums matching `text` (sent as given) with their sections.
    Task<ApiResponse<QList<EventSearchModel>>> searchEventsSections(QString text) override;

    // Creates an album; the payload is its id, or "" when the answer names none. `eventDate`
    // is already formatted ("yyyy-MM-dd'T'HH:mm:ss'Z'") and sent only when given.
    Task<ApiResponse<QString>> createEvent(QString name,
                                           std::optional<QString> eventDate = {}) override;

    // Creates a section in album `eventId`; the payload is its id, or "".
    Task<ApiResponse<QString>> createSection(QString eventId, QString name,
                                             std::optional<QString> description = {}) override;

private:
    ApiService& m_api;
    ApiConstants m_constants;
};

} // namespace zorvek
