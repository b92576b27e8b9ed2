#pragma once

#include "features/events/data/event_section_model.h"
#include "features/events/data/section_summary.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>
#include <optional>

namespace zorvek {

// One hit of the album search.
struct EventSearchModel {
    QString id;
    QString name;
    // The album's web address as the service gives it; nothing else uses it.
    std::optional<QString> url;
    QList<SectionSummary> sections;

    // A hit: "id", "name" (text) required; "client_name" (text or null, checked and dropped);
    // "url" (text or null); "sections" a list of search sections, absent or null meaning none.
    // Throws JsonDecodeError.
    static EventSearchModel fromJson(const nlohmann::json& json);

    // The same album as the listing shows it, so hits and listed albums share one view.
    EventSectionModel toEventSectionModel() const;

    QString toString() const;

    bool operator==(const EventSearchModel&) const = default;
};

} // namespace zorvek
