/*
 * Implements AlbumCatalog by recording each of its four calls, with its arguments and a Completer,
 * in a public list, and suspending until the test completes that Completer. Tests find a call by
 * its index in listings, searches, albumsCreated or sectionsCreated; the lists grow in call order
 * and are cleared only by the test. The free helpers build the sections, albums, hits, pages and
 * failures that the tests answer with.
 */
#pragma once

#include "core/async/completer.h"
#include "features/events/data/album_catalog.h"

#include <QList>
#include <QString>

#include <optional>

namespace zorvek::test {

// An album catalog that records every call and answers only when the test says so, in any
// order: call.answer.complete(response). The caller resumes from the event loop afterwards.
class ScriptedAlbumCatalog final : public AlbumCatalog {
public:
    // Which fields are filled depends on the method, and the rest stay at their defaults.
    template <typename T>
    struct Call {
        QString argument;             // the cursor, the search text, or the new item's name
        QString eventId;              // createSection's album
        std::optional<QString> extra; // the album date or the section description
        Completer<ApiResponse<T>> answer;
    };

    Task<ApiResponse<EventsSectionsData>> getEventsSections(QString cursor) override {
        Call<EventsSectionsData> call{.argument = cursor};
        listings.append(call);
        // The coroutine stays suspended until the test answers, so calls can be left pending or
        // answered out of order.
        co_return co_await call.answer.wait();
    }
    Task<ApiResponse<QList<EventSearchModel>>> searchEventsSections(QString text) override {
        Call<QList<EventSearchModel>> call{.argument = text};
        searches.append(call);
        co_return co_await call.answer.wait();
    }
    Task<ApiResponse<QString>> createEvent(QString name,
                                           std::optional<QString> eventDate) override {
        Call<QString> call{.argument = name, .extra = eventDate};
        albumsCreated.append(call);
        co_return co_await call.answer.wait();
    }
    Task<ApiResponse<QString>> createSection(QString eventId, QString name,
                                             std::optional<QString> description) override {
        Call<QString> call{.argument = name, .eventId = eventId, .extra = description};
        sectionsCreated.append(call);
        co_return co_await call.answer.wait();
    }

    QList<Call<EventsSectionsData>> listings;
    QList<Call<QList<EventSearchModel>>> searches;
    QList<Call<QString>> albumsCreated;
    QList<Call<QString>> sectionsCreated;
};

inline SectionSummary section(const char* id, const char* name) {
    return SectionSummary{QString::fromUtf8(id), QString::fromUtf8(name)};
}

inline EventSectionModel album(const char* id, const char* name,
                               QList<SectionSummary> sections = {}) {
    return EventSectionModel{
        .id = QString::fromUtf8(id), .name = QString::fromUtf8(name), .sections = sections};
}

inline EventSearchModel hit(const char* id, const char* name, QList<SectionSummary> sections = {}) {
    return EventSearchModel{
        .id = QString::fromUtf8(id), .name = QString::fromUtf8(name), .sections = sections};
}

// An empty next is what ends paging in the picker tests.
inline ApiResponse<EventsSectionsData> page(QList<EventSectionModel> albums, QString next = {}) {
    return ApiResponse<EventsSectionsData>::success(
        200, EventsSectionsData{.events = std::move(albums), .next = std::move(next)});
}

inline ApiResponse<QList<EventSearchModel>> hits(QList<EventSearchModel> found) {
    return ApiResponse<QList<EventSearchModel>>::success(200, std::move(found));
}

// A failure with the given message, or without any message.
template <typename T>
ApiResponse<T> failure(std::optional<QString> message) {
    // Code 500 with a server error type; with no message, the code under test falls back to its
    // own text.
    return ApiResponse<T>{
        .code = 500, .errorMessage = std::move(message), .errorType = ApiErrorType::server};
}

} // namespace zorvek::test
