/*
 * Decodes sections from the service's JSON. The listing form checks everything the search form
 * does, plus two more fields, and then discards those two.
 */
#include "features/events/data/section_summary.h"

#include "core/network/json_fields.h"

namespace zorvek {

SectionSummary SectionSummary::fromJson(const nlohmann::json& json) {
    SectionSummary section = fromSearchJson(json);
    // These are checked but not kept: a listing section without a text "url" or an integer "order"
    // fails to decode.
    jsonFields::requiredString(json, "url");
    jsonFields::requiredInteger(json, "order");
    return section;
}

SectionSummary SectionSummary::fromSearchJson(const nlohmann::json& json) {
    jsonFields::expectObject(json, "section");
    return SectionSummary{.id = jsonFields::requiredString(json, "id"),
                          .name = jsonFields::requiredString(json, "name")};
}

QString SectionSummary::toString() const {
    return QStringLiteral("SectionSummary(id: %1, name: %2)").arg(id, name);
}

} // namespace zorvek
