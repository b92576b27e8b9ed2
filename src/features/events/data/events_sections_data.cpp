/*
 * Decodes one listing page, each album through EventSectionModel::fromJson and then the next
 * cursor, and prints a page as text.
 */
#include "features/events/data/events_sections_data.h"

#include "core/network/json_fields.h"

#include <QStringList>

namespace zorvek {

EventsSectionsData EventsSectionsData::fromJson(const nlohmann::json& json) {
    jsonFields::expectObject(json, "album listing");
    EventsSectionsData page;
    if (const nlohmann::json* events = jsonFields::nullableArray(json, "events")) {
        for (const nlohmann::json& event : *events)
            page.events << EventSectionModel::fromJson(event);
    }
    // Absent and null next both become "", which callers read as the last page.
    page.next = jsonFields::nullableString(json, "next").value_or(QString());
    // prev is only type-checked; the page keeps no backward cursor.
    jsonFields::nullableString(json, "prev");
    return page;
}

QString EventsSectionsData::toString() const {
    QStringList shown;
    for (const EventSectionModel& event : events)
        shown << event.toString();
    return QStringLiteral("EventsSectionsData(events: [%1], next: %2)")
        .arg(shown.join(QStringLiteral(", ")), next);
}

} // namespace zorvek
