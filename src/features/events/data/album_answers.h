#pragma once

#include "features/events/data/event_search_model.h"
#include "features/events/data/events_sections_data.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

// The readers of the album calls' answers, each on a whole decoded body: an object whose "data"
// holds the payload. Each throws JsonDecodeError naming what is wrong.
namespace zorvek::albumAnswers {

// One page of the listing; a null or absent "data" is an empty last page.
EventsSectionsData readPage(const nlohmann::json& body);

// The search's hits; a null or absent "data" means none.
QList<EventSearchModel> readHits(const nlohmann::json& body);

// The id of a created album or section; "" when "data" is null or absent.
QString readCreatedId(const nlohmann::json& body);

} // namespace zorvek::albumAnswers
