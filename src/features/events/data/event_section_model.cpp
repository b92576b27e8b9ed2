/*
 * Decodes one album of the listing with its sections and prints it as text; a malformed field or
 * section throws from the decoders it calls and fails the album.
 */
#include "features/events/data/event_section_model.h"

#include "core/network/json_fields.h"

#include <QStringList>

namespace zorvek {

EventSectionModel EventSectionModel::fromJson(const nlohmann::json& json) {
    jsonFields::expectObject(json, "album");
    EventSectionModel album{.id = jsonFields::requiredString(json, "id"),
                            .name = jsonFields::requiredString(json, "name")};
    // A missing or non-text url rejects the album even though its value is not kept.
    jsonFields::requiredString(json, "url");
    if (const nlohmann::json* sections = jsonFields::nullableArray(json, "sections")) {
        for (const nlohmann::json& section : *sections)
            album.sections << SectionSummary::fromJson(section);
    }
    return album;
}

QString EventSectionModel::toString() const {
    QStringList shown;
    for (const SectionSummary& section : sections)
        shown << section.toString();
    return QStringLiteral("EventSectionModel(id: %1, name: %2, sections: [%3])")
        .arg(id, name, shown.join(QStringLiteral(", ")));
}

} // namespace zorvek
