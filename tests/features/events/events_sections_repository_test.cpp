#include "core/async/sync_wait.h"
#include "core/network/api_service.h"
#include "core/network/http_client.h"
#include "features/events/data/events_sections_repository.h"
#include "support/fake_http_server.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::FakeHttpServer;
using test::FakeResponse;

// Every repository call here is awaited with a 20-second bound.
template <typename T>
T wait(Task<T> task) {
    return syncWait(std::move(task), 20s);
}

json section(const char* id, const char* name, int order) {
    return {{"id", id}, {"name", name}, {"url", std::string("https://x/") + id}, {"order", order}};
}

// A discarded value leaves the key out, while nullptr writes it as null, so the listing cases can
// tell a missing sections member from a null one.
json album(const char* id, const char* name, json sections) {
    json value = {{"id", id}, {"name", name}, {"url", std::string("https://x/") + id}};
    if (!sections.is_discarded())
        value["sections"] = std::move(sections);
    return value;
}

// Serves only as a marker for album, meaning "send no sections key"; it is never part of a payload
// itself.
const json noSections = json(json::value_t::discarded);

class EventsSectionsRepositoryTest : public ::testing::Test {
protected:
    FakeHttpServer server;
    HttpClient client;
    ApiService api{client};
    EventsSectionsRepository repository{
        api, ApiConstants(server.baseUrl(), QUrl(QStringLiteral("http://relay/callback")))};

    const QString listingPath = QStringLiteral("/api/v3/events/sections");
};

TEST_F(EventsSectionsRepositoryTest, DecodesTheListingByItsRules) {
    struct Case {
        const char* name;
        json data;
        bool readable;
        EventsSectionsData expected;
    };
    // The rules these cases fix: missing or null sections, and a null or absent next, decode as
    // empty. Order must be an integer, even though decoded sections keep only id and name. A
    // missing url, a null id, a mistyped prev, or data that is not an object makes the whole page
    // a client error.
    const Case cases[] = {
        {"two albums, next page",
         {{"events",
           {album("e1", "Wedding", {section("s1", "Ceremony", 1), section("s2", "Party", 2)}),
            album("e2", "Portraits", json::array())}},
          {"next", "https://api/x?page=2"},
          {"prev", nullptr}},
         true,
         {.events = {{.id = QStringLiteral("e1"),
                      .name = QStringLiteral("Wedding"),
                      .sections = {{QStringLiteral("s1"), QStringLiteral("Ceremony")},
                                   {QStringLiteral("s2"), QStringLiteral("Party")}}},
                     {.id = QStringLiteral("e2"), .name = QStringLiteral("Portraits")}},
          .next = QStringLiteral("https://api/x?page=2")}},
        {"next null ends the paging", {{"events", json::array()}, {"next", nullptr}}, true, {}},
        {"next and events missing", json::object(), true, {}},
        {"album without sections",
         {{"events", {album("e1", "A", noSections)}}},
         true,
         {.events = {{.id = QStringLiteral("e1"), .name = QStringLiteral("A")}}}},
        {"sections null",
         {{"events", {album("e1", "A", nullptr)}}},
         true,
         {.events = {{.id = QStringLiteral("e1"), .name = QStringLiteral("A")}}}},
        {"section without order",
         {{"events", {album("e1", "A", {json{{"id", "s"}, {"name", "n"}, {"url", "u"}}})}}},
         false,
         {}},
        {"order not an integer",
         {{"events",
           {album("e1", "A", {json{{"id", "s"}, {"name", "n"}, {"url", "u"}, {"order", 1.5}}})}}},
         false,
         {}},
        {"album without url", {{"events", {json{{"id", "e1"}, {"name", "A"}}}}}, false, {}},
        {"album id null",
         {{"events", {json{{"id", nullptr}, {"name", "A"}, {"url", "u"}}}}},
         false,
         {}},
        {"prev of the wrong type", {{"events", json::array()}, {"prev", 3}}, false, {}},
        {"data not an object", json::array(), false, {}},
        {"data null", nullptr, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces the fake's answer and wraps its payload under data.
        server.respondWith(FakeResponse::json(200, {{"data", c.data}}));
        const ApiResponse<EventsSectionsData> page = wait(repository.getEventsSections());
        if (c.readable) {
            EXPECT_EQ(page.code, 200);
            EXPECT_EQ(page.data, c.expected);
        } else {
            // An unreadable page must equal the whole clientError response, not just match its
            // code.
            EXPECT_EQ(page, ApiResponse<EventsSectionsData>::clientError());
        }
    }
}

TEST_F(EventsSectionsRepositoryTest, ACursorContributesOnlyItsQueryToTheFixedListingPath) {
    server.respondWith(FakeResponse::json(200, {{"data", json::object()}}));
    // Only the cursor's query reaches the request. Host and path are dropped, percent escapes
    // decode (abc%3D%3D becomes abc==) and a plus becomes a space. An empty cursor, or one with no
    // query, sends no query at all.
    const std::pair<QString, QList<std::pair<QString, QString>>> cases[] = {
        {QString(), {}},
        {QStringLiteral("https://elsewhere.example/other/path?a=1&b=two"),
         {{QStringLiteral("a"), QStringLiteral("1")},
          {QStringLiteral("b"), QStringLiteral("two")}}},
        {QStringLiteral("/api/v3/events/sections?cursor=abc%3D%3D&limit=20"),
         {{QStringLiteral("cursor"), QStringLiteral("abc==")},
          {QStringLiteral("limit"), QStringLiteral("20")}}},
        {QStringLiteral("?q=two+words"), {{QStringLiteral("q"), QStringLiteral("two words")}}},
        {QStringLiteral("https://elsewhere.example/no-query"), {}},
    };
    for (const auto& [cursor, expected] : cases) {
        SCOPED_TRACE(cursor.toStdString());
        // Counting before and after proves exactly one request per call, so requests().last() is
        // this case's request.
        const qsizetype before = server.requests().size();
        EXPECT_TRUE(wait(repository.getEventsSections(cursor)).isSuccess());
        ASSERT_EQ(server.requests().size(), before + 1);
        const test::RecordedRequest& sent = server.requests().last();
        EXPECT_EQ(sent.method, "GET");
        EXPECT_EQ(sent.path, listingPath);
        EXPECT_EQ(sent.query, expected);
        if (expected.isEmpty()) {
            // The raw query must be empty too, not only the parsed pairs.
            EXPECT_TRUE(sent.rawQuery.isEmpty()) << sent.rawQuery.toStdString();
        }
    }
}

TEST_F(EventsSectionsRepositoryTest, SearchSendsTheTextAsGivenAndDecodesHits) {
    struct Case {
        const char* name;
        json data;
        bool readable;
        QList<EventSearchModel> expected;
    };
    // Unlike the listing, null data decodes as an empty hit list. client_name may be null, a hit
    // may lack a url and its sections may be null. A missing name, a non-text client_name, a
    // section without an id, or object data is a client error.
    const Case cases[] = {
        {"hits",
         {{{"id", "e1"},
           {"name", "Summer"},
           {"client_name", nullptr},
           {"url", "https://x/e1"},
           {"sections", {{{"id", "s1"}, {"name", "All"}}}}},
          {{"id", "e2"}, {"name", "Winter"}, {"sections", nullptr}}},
         true,
         {{.id = QStringLiteral("e1"),
           .name = QStringLiteral("Summer"),
           .url = QStringLiteral("https://x/e1"),
           .sections = {{QStringLiteral("s1"), QStringLiteral("All")}}},
          {.id = QStringLiteral("e2"), .name = QStringLiteral("Winter")}}},
        {"data null", nullptr, true, {}},
        {"hit without name", {{{"id", "e1"}}}, false, {}},
        {"client_name of the wrong type",
         {{{"id", "e1"}, {"name", "A"}, {"client_name", 1}}},
         false,
         {}},
        {"section without id",
         {{{"id", "e1"}, {"name", "A"}, {"sections", {{{"name", "x"}}}}}},
         false,
         {}},
        {"data an object", json::object(), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.respondWith(FakeResponse::json(200, {{"data", c.data}}));
        const ApiResponse<QList<EventSearchModel>> hits =
            wait(repository.searchEventsSections(QStringLiteral(" Summer & co ")));
        if (c.readable)
            EXPECT_EQ(hits.data, c.expected);
        else
            EXPECT_EQ(hits, ApiResponse<QList<EventSearchModel>>::clientError());
    }
    // Every case searched the same text, so the last request stands for all of them. The path is
    // /events/text, and the text goes out with its spaces and ampersand intact, followed by
    // showSection=true.
    const test::RecordedRequest& sent = server.requests().last();
    EXPECT_EQ(sent.path, QStringLiteral("/events/text"));
    EXPECT_EQ(sent.query, (QList<std::pair<QString, QString>>{
                              {QStringLiteral("text"), QStringLiteral(" Summer & co ")},
                              {QStringLiteral("showSection"), QStringLiteral("true")}}));
}

TEST(EventSearchModel, BecomesTheListingsAlbumWithoutItsUrl) {
    const EventSearchModel hit{.id = QStringLiteral("e1"),
                               .name = QStringLiteral("Summer"),
                               .url = QStringLiteral("https://x/e1"),
                               .sections = {{QStringLiteral("s1"), QStringLiteral("All")}}};
    // The conversion keeps id, name and sections and drops the url.
    EXPECT_EQ(hit.toEventSectionModel(),
              (EventSectionModel{.id = QStringLiteral("e1"),
                                 .name = QStringLiteral("Summer"),
                                 .sections = {{QStringLiteral("s1"), QStringLiteral("All")}}}));
}

TEST_F(EventsSectionsRepositoryTest, CreateCallsSendOnlyTheMembersGiven) {
    // Paths ending in /sections answer 201 with null data; every other path answers 200 with a
    // text id.
    server.setHandler([](const test::RecordedRequest& request) {
        if (request.path.endsWith(QStringLiteral("/sections")))
            return FakeResponse::json(201, {{"data", nullptr}});
        return FakeResponse::json(200, {{"data", "new-album"}});
    });
    EXPECT_EQ(wait(repository.createEvent(QStringLiteral("Wedding"))).data,
              QStringLiteral("new-album"));
    EXPECT_EQ(
        wait(repository.createEvent(QStringLiteral("Gala"), QStringLiteral("2025-06-01T00:00:00Z")))
            .data,
        QStringLiteral("new-album"));
    const ApiResponse<QString> section =
        wait(repository.createSection(QStringLiteral("ev 9"), QStringLiteral("Dinner")));
    // A 201 with null data still reads as a response, with an empty QString as its data.
    EXPECT_EQ(section.code, 201);
    EXPECT_EQ(section.data, QString());
    wait(repository.createSection(QStringLiteral("ev-9"), QStringLiteral("Dance"),
                                  QStringLiteral("After midnight")));

    const QList<test::RecordedRequest>& sent = server.requests();
    ASSERT_EQ(sent.size(), 4);
    // The date and the description go out only when given, under event_date and description. The
    // event id is put into the section path as given, so its space shows in the recorded path.
    EXPECT_EQ(sent[0].path, QStringLiteral("/api/v3/android/event"));
    EXPECT_EQ(sent[0].jsonBody(), json({{"name", "Wedding"}}));
    EXPECT_EQ(sent[1].jsonBody(), json({{"name", "Gala"}, {"event_date", "2025-06-01T00:00:00Z"}}));
    EXPECT_EQ(sent[2].method, "POST");
    EXPECT_EQ(sent[2].path, QStringLiteral("/api/v3/events/ev 9/sections"));
    EXPECT_EQ(sent[2].jsonBody(), json({{"name", "Dinner"}}));
    EXPECT_EQ(sent[3].jsonBody(), json({{"name", "Dance"}, {"description", "After midnight"}}));
}

TEST_F(EventsSectionsRepositoryTest, ACreateAnswerWithANonTextIdIsAClientError) {
    // A number where the new id's text is expected makes the whole answer a client error.
    server.respondWith(FakeResponse::json(200, {{"data", 17}}));
    EXPECT_EQ(wait(repository.createEvent(QStringLiteral("A"))),
              ApiResponse<QString>::clientError());
}

} // namespace
} // namespace zorvek
