#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

namespace zorvek {

// When a service record was created and last changed.
struct LogModel {
    QDateTime createdAt;
    QDateTime updatedAt;

    // Reads {"created_at": date, "updated_at": date}; both required. Throws JsonDecodeError.
    static LogModel fromJson(const nlohmann::json& json);
    // Both dates as ISO 8601 text.
    nlohmann::json toJson() const;

    bool operator==(const LogModel&) const = default;
};

// A service date: ISO 8601 text, or an object whose "$date" member is such text (the form a
// document database exports). Anything else throws JsonDecodeError "Unrecognized date format:
// {value}".
QDateTime parseServiceDate(const nlohmann::json& value);

} // namespace zorvek
