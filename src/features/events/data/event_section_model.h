#pragma once

#include "features/events/data/section_summary.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

namespace zorvek {

// One album (an "event" to the service) with its sections in the service's order. Its id is
// what a tab stores as its upload target.
struct EventSectionModel {
    QString id;
    QString name;
    QList<SectionSummary> sections;

    // An album of the listing: "id", "name", "url" (text, checked and dropped) required;
    // "sections" a list of listing sections, absent or null meaning none. Throws
    // JsonDecodeError.
    static EventSectionModel fromJson(const nlohmann::json& json);

    QString toString() const;

    bool operator==(const EventSectionModel&) const = default;
};

} // namespace zorvek
