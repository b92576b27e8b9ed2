/*
 * Implements the album calls over ApiService. Each method builds a query or JSON body, sends it to
 * the endpoint given by ApiConstants and decodes the answer with the matching albumAnswers reader.
 */
#include "features/events/data/events_sections_repository.h"

#include "core/network/api_service.h"
#include "core/network/query_parameters.h"
#include "features/events/data/album_answers.h"

#include <QUrl>

#include <utility>

namespace zorvek {

using albumAnswers::readCreatedId;
using albumAnswers::readHits;
using albumAnswers::readPage;

EventsSectionsRepository::EventsSectionsRepository(ApiService& api, ApiConstants constants)
    : m_api(api)
    , m_constants(std::move(constants)) {}

// Arguments are taken by value, so they stay valid in the coroutine frame while the request is
// pending.
Task<ApiResponse<EventsSectionsData>> EventsSectionsRepository::getEventsSections(QString cursor) {
    std::optional<QueryParameters> query;
    // An empty cursor sends no query at all, which asks for the first page.
    if (!cursor.isEmpty()) {
        // The cursor is the service's own; only its query string counts, wherever it points.
        const QUrl parsed(cursor, QUrl::TolerantMode);
        // Example: a cursor such as "/other?page=2" passes only "page=2" to parseQuery; its path
        // is dropped and the request still goes to eventsSections.
        query = parseQuery(parsed.query(QUrl::FullyEncoded));
    }
    auto listing =
        m_api.get<EventsSectionsData>(m_constants.eventsSections(), readPage, std::move(query));
    co_return co_await std::move(listing);
}

Task<ApiResponse<QList<EventSearchModel>>>
EventsSectionsRepository::searchEventsSections(QString text) {
    QueryParameters query;
    query.append({QStringLiteral("text"), text});
    // Every search asks with showSection=true; readHits then decodes each hit's sections list.
    query.append({QStringLiteral("showSection"), QStringLiteral("true")});
    auto searching =
        m_api.get<QList<EventSearchModel>>(m_constants.eventsSearch(), readHits, std::move(query));
    co_return co_await std::move(searching);
}

Task<ApiResponse<QString>> EventsSectionsRepository::createEvent(QString name,
                                                                 std::optional<QString> eventDate) {
    nlohmann::json body = nlohmann::json::object();
    body["name"] = name.toStdString();
    // Without a date the key is left out entirely rather than sent as null.
    if (eventDate)
        body["event_date"] = eventDate->toStdString();
    auto creating = m_api.post<QString>(m_constants.createEvent(), std::move(body), readCreatedId);
    co_return co_await std::move(creating);
}

Task<ApiResponse<QString>>
EventsSectionsRepository::createSection(QString eventId, QString name,
                                        std::optional<QString> description) {
    nlohmann::json body = nlohmann::json::object();
    body["name"] = name.toStdString();
    if (description)
        body["description"] = description->toStdString();
    // The album id only selects the endpoint; the body carries just the name and the optional
    // description.
    auto creating = m_api.post<QString>(m_constants.createSectionEndpoint(eventId), std::move(body),
                                        readCreatedId);
    co_return co_await std::move(creating);
}

} // namespace zorvek
