#pragma once

#include "core/async/task.h"
#include "core/network/api_response.h"
#include "features/events/data/event_search_model.h"
#include "features/events/data/events_sections_data.h"

#include <QList>
#include <QString>

#include <optional>

namespace zorvek {

// The album operations the picker and the create-album dialog use: list, search, create an
// album, create a section. Every call completes with an envelope and never throws. The service's
// repository is the one implementation of the program; the dialogs' tests answer by hand.
class AlbumCatalog {
public:
    virtual ~AlbumCatalog() = default;

    // One page of albums; "" asks for the first.
    virtual Task<ApiResponse<EventsSectionsData>> getEventsSections(QString cursor) = 0;
    virtual Task<ApiResponse<QList<EventSearchModel>>> searchEventsSections(QString text) = 0;
    // The payload is the new album's id, or "".
    virtual Task<ApiResponse<QString>> createEvent(QString name,
                                                   std::optional<QString> eventDate) = 0;
    // The payload is the new section's id, or "".
    virtual Task<ApiResponse<QString>> createSection(QString eventId, QString name,
                                                     std::optional<QString> description) = 0;
};

} // namespace zorvek
