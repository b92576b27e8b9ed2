/*
 * Runs EventSettingsRepository's event-detail fetch against FakeHttpServer and checks what comes
 * back. Three things are tested: which selected upload resolution becomes the photo size limit,
 * that any departure from the expected document shape becomes a client error, and that HTTP
 * failures and an unreachable host arrive as server or network error envelopes. The settings
 * helper always writes all five resolution options and marks only the named ones as selected, so
 * each case differs from the others only in its selection.
 */
#include "core/async/sync_wait.h"
#include "core/network/api_service.h"
#include "core/network/http_client.h"
#include "features/uploader/data/event_settings_repository.h"
#include "support/fake_http_server.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using nlohmann::json;

// Only selected varies between options; the description is always the same non-null text.
json option(bool selected) {
    return {{"selected", selected}, {"description", "size"}};
}

// A settings payload with the named options selected.
json settings(std::initializer_list<const char*> selected) {
    // All five options are always present, whatever is selected; selected names that are not among
    // the five are ignored.
    json resolution = json::object();
    for (const char* name : {"original", "large", "medium", "small", "mini"}) {
        bool on = false;
        for (const char* chosen : selected)
            on = on || std::string_view(chosen) == name;
        resolution[name] = option(on);
    }
    return {{"id", "evt-1"}, {"upload_resolution", resolution}};
}

class EventSettingsRepositoryTest : public ::testing::Test {
protected:
    ApiResponse<EventDetail> fetch(const QString& albumId = u"evt-1"_s) {
        return syncWait(repository.getEventDetail(albumId), 20s);
    }

    test::FakeHttpServer server;
    HttpClient client;
    ApiService api{client};
    // The repository reaches the fake server through the base URL given to ApiConstants.
    EventSettingsRepository repository{
        api, ApiConstants(server.baseUrl(), QUrl(u"http://relay/callback"_s))};
};

TEST_F(EventSettingsRepositoryTest, TheFirstSelectedSizeGivesTheLimit) {
    struct Case {
        std::initializer_list<const char*> selected;
        std::optional<int> limit;
    };
    // The sizes map as large 3600, medium 2400, small 1200, mini 640. Original sets no limit and
    // is passed over, so original plus medium gives 2400, while original alone or no selection at
    // all gives no limit.
    const Case cases[] = {
        {{"large", "small"}, 3600},   {{"medium"}, 2400},
        {{"small", "mini"}, 1200},    {{"mini"}, 640},
        {{"original"}, std::nullopt}, {{"original", "medium"}, 2400},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        server.respondWith(test::FakeResponse::json(200, {{"data", settings(c.selected)}}));
        const ApiResponse<EventDetail> answer = fetch();
        ASSERT_TRUE(answer.isSuccess()) << answer.toString().toStdString();
        EXPECT_EQ(answer.data->maxDimension(), c.limit) << settings(c.selected).dump();
    }
    // Only the last request is checked; every case used the default album id evt-1, which appears
    // in the path.
    const test::RecordedRequest& sent = server.requests().last();
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.path, u"/api/v3/event-settings/evt-1"_s);
}

TEST_F(EventSettingsRepositoryTest, AnythingButTheWholeDocumentIsAClientError) {
    // without removes the member named by the pointer from its parent object, and with replaces or
    // adds the value there. Both work on a copy of the document.
    const auto without = [](json document, const json::json_pointer& at) {
        document[at.parent_pointer()].erase(at.back());
        return document;
    };
    const auto with = [](json document, const json::json_pointer& at, json value) {
        document[at] = std::move(value);
        return document;
    };
    const json good = settings({"large"});
    // Each body must become clientError: no data, null or text data, a top-level array, a missing
    // or numeric id, a missing resolution map or a missing size, a selected flag given as the text
    // "true", and a missing or null description.
    const json bodies[] = {
        json::object(),
        {{"data", nullptr}},
        {{"data", "evt-1"}},
        json::array({good}),
        {{"data", without(good, "/id"_json_pointer)}},
        {{"data", with(good, "/id"_json_pointer, 7)}},
        {{"data", without(good, "/upload_resolution"_json_pointer)}},
        {{"data", without(good, "/upload_resolution/original"_json_pointer)}},
        {{"data", without(good, "/upload_resolution/mini"_json_pointer)}},
        {{"data", with(good, "/upload_resolution/large/selected"_json_pointer, "true")}},
        {{"data", without(good, "/upload_resolution/original/description"_json_pointer)}},
        {{"data", with(good, "/upload_resolution/original/description"_json_pointer, nullptr)}},
    };
    for (const json& body : bodies) {
        server.respondWith(test::FakeResponse::json(200, body));
        const ApiResponse<EventDetail> answer = fetch();
        EXPECT_EQ(answer, ApiResponse<EventDetail>::clientError()) << body.dump();
    }
}

TEST_F(EventSettingsRepositoryTest, FailedFetchesComeBackAsEnvelopes) {
    server.respondWith(test::FakeResponse::json(404, {{"message", "Event not found"}}));
    // The status and the server's message both travel into the envelope.
    EXPECT_EQ(fetch(u"evt-gone"_s),
              ApiResponse<EventDetail>::serverError(404, u"Event not found"_s));

    // A second repository aimed at a closed local port; failing to connect gives networkError,
    // with no status or message.
    EventSettingsRepository unreachable{
        api, ApiConstants(QUrl(u"http://127.0.0.1:%1"_s.arg(test::closedPort())),
                          QUrl(u"http://relay/callback"_s))};
    EXPECT_EQ(syncWait(unreachable.getEventDetail(u"evt-1"_s), 20s),
              ApiResponse<EventDetail>::networkError());
}

} // namespace
} // namespace zorvek
