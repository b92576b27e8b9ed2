/*
 * Decodes the bodies of the album calls: each reader checks that the body is an object, takes its
 * "data" member and hands it to the matching model decoder or checks its shape itself.
 */
#include "features/events/data/album_answers.h"

#include "core/network/json_decode_error.h"
#include "core/network/json_fields.h"

namespace zorvek::albumAnswers {

namespace {

// The "data" member of an answer, which must be an object; null when absent.
nlohmann::json dataOf(const nlohmann::json& body) {
    jsonFields::expectObject(body, "the answer");
    const nlohmann::json* data = jsonFields::find(body, "data");
    // An absent member becomes a null json value, so callers treat absent and null alike.
    return data ? *data : nlohmann::json();
}

} // namespace

EventsSectionsData readPage(const nlohmann::json& body) {
    return EventsSectionsData::fromJson(dataOf(body));
}

QList<EventSearchModel> readHits(const nlohmann::json& body) {
    const nlohmann::json data = dataOf(body);
    QList<EventSearchModel> hits;
    if (data.is_null())
        return hits;
    // Any other type, an object for instance, fails the whole answer instead of giving no hits.
    if (!data.is_array())
        throw JsonDecodeError("the search's \"data\" must be a list");
    for (const nlohmann::json& hit : data)
        hits << EventSearchModel::fromJson(hit);
    return hits;
}

QString readCreatedId(const nlohmann::json& body) {
    const nlohmann::json data = dataOf(body);
    if (data.is_null())
        return QString();
    if (!data.is_string())
        throw JsonDecodeError("the new object's id must be text");
    return QString::fromStdString(data.get<std::string>());
}

} // namespace zorvek::albumAnswers
