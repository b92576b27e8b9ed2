#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace zorvek {

// One section of an album.
struct SectionSummary {
    QString id;
    QString name;

    // A section of the album listing: "id", "name", "url" (text) and "order" (integer), all
    // required; only id and name are kept. Throws JsonDecodeError.
    static SectionSummary fromJson(const nlohmann::json& json);
    // A section of a search hit: only "id" and "name" (text) are required.
    static SectionSummary fromSearchJson(const nlohmann::json& json);

    QString toString() const;

    bool operator==(const SectionSummary&) const = default;
};

} // namespace zorvek
