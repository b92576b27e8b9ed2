#pragma once

#include "features/events/data/event_section_model.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

namespace zorvek {

// One page of the album listing and the cursor of the next ("" on the last page).
struct EventsSectionsData {
    QList<EventSectionModel> events;
    QString next;

    // The listing's "data": an object with "events" (list, absent or null meaning none), "next"
    // (text, absent or null meaning "") and "prev" (text or null, checked and dropped). One
    // malformed album fails the whole page. Throws JsonDecodeError.
    static EventsSectionsData fromJson(const nlohmann::json& json);

    QString toString() const;

    bool operator==(const EventsSectionsData&) const = default;
};

} // namespace zorvek
