/*
 * Parses service dates, given either as ISO 8601 text or as a {"$date": text} object. LogModel is
 * built from its two required date members. toJson writes both back as ISO 8601 with milliseconds.
 */
#include "features/user/models/log_model.h"

#include "core/network/json_decode_error.h"
#include "core/network/json_fields.h"

namespace zorvek {

namespace {

QDateTime parseIsoText(const QString& text) {
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        // Also the date and time separated by a space, as some exports write it.
        QString withT = text;
        // Position 10 is the separator after a "YYYY-MM-DD" date, so "YYYY-MM-DD hh:mm:ss" becomes
        // "YYYY-MM-DDThh:mm:ss"; shorter text is left as it is and fails again.
        if (withT.size() > 10 && withT[10] == u' ')
            withT[10] = u'T';
        parsed = QDateTime::fromString(withT, Qt::ISODateWithMs);
    }
    return parsed;
}

} // namespace

QDateTime parseServiceDate(const nlohmann::json& value) {
    const nlohmann::json* text = &value;
    // An object without "$date" is kept as itself, is not a string, and so ends in the throw.
    if (value.is_object()) {
        const auto date = value.find("$date");
        if (date != value.end())
            text = &*date;
    }
    if (text->is_string()) {
        const QDateTime parsed = parseIsoText(QString::fromStdString(text->get<std::string>()));
        if (parsed.isValid())
            return parsed;
    }
    // The message shows the whole original value, not just its "$date" member.
    throw JsonDecodeError("Unrecognized date format: " + jsonFields::textOf(value).toStdString());
}

LogModel LogModel::fromJson(const nlohmann::json& json) {
    jsonFields::expectObject(json, "log");
    const auto date = [&json](const char* key) {
        const nlohmann::json* value = jsonFields::find(json, key);
        if (value == nullptr)
            throw JsonDecodeError(std::string("missing member \"") + key + "\" (a date)");
        return parseServiceDate(*value);
    };
    return LogModel{.createdAt = date("created_at"), .updatedAt = date("updated_at")};
}

nlohmann::json LogModel::toJson() const {
    return {{"created_at", createdAt.toString(Qt::ISODateWithMs).toStdString()},
            {"updated_at", updatedAt.toString(Qt::ISODateWithMs).toStdString()}};
}

} // namespace zorvek
