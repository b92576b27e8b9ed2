/*
 * Decodes one search hit with its sections, converts a hit to the listing's album shape, and
 * prints a hit as text.
 */
#include "features/events/data/event_search_model.h"

#include "core/network/json_fields.h"

#include <QStringList>

namespace zorvek {

EventSearchModel EventSearchModel::fromJson(const nlohmann::json& json) {
    jsonFields::expectObject(json, "search hit");
    EventSearchModel hit{.id = jsonFields::requiredString(json, "id"),
                         .name = jsonFields::requiredString(json, "name")};
    // Called only to reject a client_name that is neither text nor null; its value is discarded.
    jsonFields::nullableString(json, "client_name");
    hit.url = jsonFields::nullableString(json, "url");
    // Sections go through the search variant of the section decoder, unlike the listing's albums.
    if (const nlohmann::json* sections = jsonFields::nullableArray(json, "sections")) {
        for (const nlohmann::json& section : *sections)
            hit.sections << SectionSummary::fromSearchJson(section);
    }
    return hit;
}

EventSectionModel EventSearchModel::toEventSectionModel() const {
    return EventSectionModel{.id = id, .name = name, .sections = sections};
}

QString EventSearchModel::toString() const {
    QStringList shown;
    for (const SectionSummary& section : sections)
        shown << section.toString();
    return QStringLiteral("EventSearchModel(id: %1, name: %2, url: %3, sections: [%4])")
        .arg(id, name, url.value_or(QStringLiteral("null")), shown.join(QStringLiteral(", ")));
}

} // namespace zorvek
