#include "json_shape.h"
#include "standin_fixture.h"

#include <QDateTime>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace zorvek::test {
namespace {

using namespace Qt::StringLiterals;

// What the program's decoders require of each answer's "data" (every member present with its
// type; the stand-in sends the optional documents too, so that every one is exercised).
const Json option = {{"selected", "boolean"}, {"description", "string"}};
// This shape is shared by the profile's default upload sizes and the per-album settings answer.
const Json uploadResolution = {{"original", option},
                               {"large", option},
                               {"medium", option},
                               {"small", option},
                               {"mini", option}};

// Builds the profile shape. The dates allow "string|object" because one of them arrives as a
// {"$date": ...} object.
Json profileShape() {
    const Json userProfile = {{"id", "string"},          {"name", "string"}, {"email", "string"},
                              {"phone", "string"},       {"bio", "string"},  {"website", "string"},
                              {"is_default", "boolean"}, {"photo", "string"}};
    const Json checklist = {{"logo", "boolean"},         {"name", "boolean"},
                            {"bio", "boolean"},          {"email", "boolean"},
                            {"phone_number", "boolean"}, {"website", "boolean"}};
    return {
        {"first_name", "string|null"},
        {"last_name", "string|null"},
        {"email_address", "string|null"},
        {"log", {{"created_at", "string|object"}, {"updated_at", "string|object"}}},
        {"company_logo_url", "any"},
        {"profile_photo_url", "string"},
        {"default_photo_size",
         {{"upload_resolution", uploadResolution},
          {"download_resolution",
           {{"hi_res", {{"enabled", "boolean"}, {"original", option}, {"large", option}}},
            {"web_size",
             {{"enabled", "boolean"}, {"medium", option}, {"small", option}, {"mini", option}}}}}}},
        {"default_form_behaviour",
         {{"appearance", "string"},
          {"appearance_after_seconds", "integer"},
          {"mandatory", "boolean"}}},
        {"store_info",
         {{"is_active", "boolean"}, {"is_verified", "boolean"}, {"currency", "string"}}},
        {"domain",
         {{"zorvek_public", "string"}, {"zorvek_private", "string"}, {"custom", "string"}}},
        {"portofolio",
         {{"album_sort_order", "string"},
          {"show_profile", "boolean"},
          {"profile_id", "string"},
          {"profile", userProfile},
          {"profile_view_field_checklist", checklist},
          {"use_password", "boolean"},
          {"password", "string"},
          {"show_zorvek_branding", "boolean"},
          {"seo_page_title", "string"},
          {"seo_meta_description", "string"},
          {"publish_portofolio", "boolean"}}},
        {"favicon", "any"}};
}

// A listed album holds an array of listed sections, each with an "order". Search hits carry
// sections with only "id" and "name", and may have a null "client_name" or "url".
const Json listedSection = {
    {"id", "string"}, {"name", "string"}, {"url", "string"}, {"order", "integer"}};
const Json listedAlbum = {{"id", "string"},
                          {"name", "string"},
                          {"url", "string"},
                          {"sections", Json::array({listedSection})}};
const Json searchHit = {{"id", "string"},
                        {"name", "string"},
                        {"client_name", "string|null"},
                        {"url", "string|null"},
                        {"sections", Json::array({{{"id", "string"}, {"name", "string"}}})}};

// Collects every mismatch into one failure message and adds the pretty-printed value, so one run
// shows all problems of a document.
void expectShape(const Json& value, const Json& shape, const std::string& what) {
    const std::vector<std::string> problems = shapeMismatches(value, shape);
    std::string all;
    for (const std::string& problem : problems)
        all += problem + "\n";
    EXPECT_TRUE(problems.empty()) << what << ":\n" << all << value.dump(2);
}

class GatewayContractTest : public StandinFixture {};

// Each case gives the request and the shape its "data" must have. The two create routes answer
// with the new id as a string.
TEST_F(GatewayContractTest, EveryRouteAnswersWithTheTypesTheClientDecodes) {
    struct Case {
        QByteArray method;
        QString path;
        Json body;
        Json dataShape;
    };
    const std::vector<Case> cases = {
        {"GET", u"/user/single"_s, nullptr, profileShape()},
        {"GET",
         u"/api/v3/events/sections"_s,
         nullptr,
         {{"events", Json::array({listedAlbum})},
          {"next", "string|null"},
          {"prev", "string|null"}}},
        {"GET", u"/events/text?text=wedding&showSection=true"_s, nullptr, Json::array({searchHit})},
        {"POST", u"/api/v3/android/event"_s, {{"name", "Spring"}}, "string"},
        {"POST", u"/api/v3/events/a1/sections"_s, {{"name", "Dinner"}}, "string"},
        {"GET",
         u"/api/v3/event-settings/a1"_s,
         nullptr,
         {{"id", "string"}, {"upload_resolution", uploadResolution}}},
    };
    for (const Case& call : cases) {
        const HttpExchange answer = gateway(call.method, call.path, u"alice"_s, call.body);
        // ASSERT ends the test on the first non-200, since checking the shape of an error body
        // would only add noise.
        ASSERT_EQ(answer.status, 200)
            << call.path.toStdString() << ": " << answer.body.toStdString();
        EXPECT_EQ(answer.header("Content-Type"), "application/json");
        const Json body = answer.json();
        ASSERT_TRUE(body.is_object()) << call.path.toStdString();
        expectShape(body["data"], call.dataShape, call.path.toStdString());
    }
}

TEST_F(GatewayContractTest, ProfileCarriesTheAccountAndBothDateForms) {
    // These values come from the contract seed for the default account.
    const Json data = gateway("GET", u"/user/single"_s).json()["data"];
    EXPECT_EQ(data["first_name"], "Alice");
    EXPECT_EQ(data["last_name"], "Archer");
    EXPECT_EQ(data["email_address"], "alice@contract.test");
    // alice's default size is "medium": exactly that option is selected.
    const Json& sizes = data["default_photo_size"]["upload_resolution"];
    // Every size except "medium" must be unselected.
    for (const char* name : {"original", "large", "small", "mini"})
        EXPECT_FALSE(sizes[name]["selected"].get<bool>()) << name;
    EXPECT_TRUE(sizes["medium"]["selected"].get<bool>());
    // One date as {"$date": ISO text}, one as ISO text, naming the same instant.
    const Json& log = data["log"];
    ASSERT_TRUE(log["created_at"].is_object());
    // Both dates are parsed with milliseconds. Equal QDateTime values mean the object form and the
    // text form name the same instant.
    const auto created = QDateTime::fromString(
        QString::fromStdString(log["created_at"]["$date"].get<std::string>()), Qt::ISODateWithMs);
    const auto updated = QDateTime::fromString(
        QString::fromStdString(log["updated_at"].get<std::string>()), Qt::ISODateWithMs);
    EXPECT_TRUE(created.isValid());
    EXPECT_EQ(created, updated);
    // The photo address is served.
    const HttpExchange photo =
        sendRequest("GET", QString::fromStdString(data["profile_photo_url"].get<std::string>()));
    EXPECT_EQ(photo.status, 200);
    EXPECT_TRUE(photo.body.startsWith("\x89PNG"));
}

TEST_F(GatewayContractTest, AnAccountTheServiceDoesNotKnowHasNoProfileAndNoAlbums) {
    // Both uids must get a 200 whose "data" member exists and is null. contains() separates a null
    // member from a missing one.
    for (const QString& uid : {u"carol"_s, u"nobody-at-all"_s}) {
        const HttpExchange profile = gateway("GET", u"/user/single"_s, uid);
        ASSERT_EQ(profile.status, 200) << uid.toStdString();
        EXPECT_TRUE(profile.json().contains("data"));
        EXPECT_TRUE(profile.json()["data"].is_null());

        // Unlike the profile, the listing refuses an unknown account with 404.
        const HttpExchange albums = gateway("GET", u"/api/v3/events/sections"_s, uid);
        EXPECT_EQ(albums.status, 404);
        EXPECT_EQ(albums.json()["message"], "User not found");
    }
}

TEST_F(GatewayContractTest, TokenChecksRefuseWithAMessage) {
    // A valid token for alice, used in the case that drops only the FirebaseUID header.
    const QByteArray alice = emulatorToken(u"alice"_s);
    struct Case {
        const char* name;
        Headers headers;
        const char* message;
    };
    // Each case pairs headers with a fragment the 401 message must contain.
    const std::vector<Case> cases = {
        {"no token", {{"FirebaseUID", "alice"}}, "no bearer token"},
        {"not bearer",
         {{"Authorization", "Basic YWxpY2U6cHc="}, {"FirebaseUID", "alice"}},
         "not a bearer token"},
        {"malformed", gatewayHeaders(u"alice"_s, "not-a-jwt"), "malformed"},
        {"expired",
         gatewayHeaders(u"alice"_s, emulatorToken(u"alice"_s,
                                                  [](Json& claims) {
                                                      // An expiry one second before issue makes the token
                                                      // already expired.
                                                      claims["exp"] =
                                                          claims["iat"].get<long long>() - 1;
                                                  })),
         "expired"},
        {"other project's issuer",
         gatewayHeaders(u"alice"_s, emulatorToken(u"alice"_s,
                                                  [](Json& claims) {
                                                      // An issuer for another project is refused with a
                                                      // message naming the "iss" claim.
                                                      claims["iss"] =
                                                          "https://securetoken.google.com/other";
                                                  })),
         "\"iss\""},
        {"other audience",
         gatewayHeaders(u"alice"_s,
                        emulatorToken(u"alice"_s, [](Json& claims) { claims["aud"] = "other"; })),
         "\"aud\""},
        {"no FirebaseUID", {{"Authorization", "Bearer " + alice}}, "no FirebaseUID"},
        {"someone else's token", gatewayHeaders(u"alice"_s, emulatorToken(u"bob"_s)),
         "does not match"},
    };
    for (const Case& call : cases) {
        // Every case targets /user/single, so only the headers differ between them.
        const HttpExchange answer = sendRequest("GET", url(u"/user/single"_s), call.headers);
        EXPECT_EQ(answer.status, 401) << call.name;
        const std::string message = answer.json().value("message", "");
        EXPECT_NE(message.find(call.message), std::string::npos) << call.name << ": " << message;
    }
}

TEST_F(GatewayContractTest, EveryGatewayRouteChecksTheToken) {
    // Expired by 60 seconds relative to its issue time.
    const QByteArray expired = emulatorToken(
        u"alice"_s, [](Json& claims) { claims["exp"] = claims["iat"].get<long long>() - 60; });
    const std::vector<std::pair<QByteArray, QString>> routes = {
        {"GET", u"/user/single"_s},
        {"GET", u"/api/v3/events/sections"_s},
        {"GET", u"/events/text?text=a&showSection=true"_s},
        {"POST", u"/api/v3/android/event"_s},
        {"POST", u"/api/v3/events/a1/sections"_s},
        {"GET", u"/api/v3/event-settings/a1"_s},
        {"POST", u"/api/v3/media/link"_s},
    };
    for (const auto& [method, path] : routes) {
        // Three refusals per route: no headers, an expired token, and alice's token sent with
        // bob's uid. Seven routes make 21 requests, all of which must answer 401.
        for (const Headers& headers : {Headers{}, gatewayHeaders(u"alice"_s, expired),
                                       gatewayHeaders(u"bob"_s, emulatorToken(u"alice"_s))}) {
            // "{}" gives POST routes a body, so the token check, not body validation, must be what
            // refuses.
            const HttpExchange answer = sendRequest(method, url(path), headers, "{}");
            EXPECT_EQ(answer.status, 401) << path.toStdString();
            EXPECT_TRUE(answer.json()["message"].is_string()) << path.toStdString();
        }
    }
}

TEST_F(GatewayContractTest, ListingPagesFollowTheNextCursorUntilNull) {
    // The contract seed pages by two; alice has five albums, newest (first in the seed) first.
    std::vector<std::string> names;
    QString next = u"/api/v3/events/sections"_s;
    int pages = 0;
    // Ten pages is a guard against a "next" cursor that never becomes null. Five albums at two per
    // page take exactly 2 + 2 + 1 = 3 pages.
    while (!next.isEmpty() && pages < 10) {
        const Json data = gateway("GET", next).json()["data"];
        for (const Json& album : data["events"])
            names.push_back(album["name"].get<std::string>());
        ++pages;
        if (data["next"].is_null()) {
            next.clear();
        } else {
            // The client keeps only the cursor's query and sends it to the listing path.
            const QUrl cursor(QString::fromStdString(data["next"].get<std::string>()));
            // The cursor's own host and path are ignored. FullyEncoded keeps its percent-escapes
            // intact for the next request.
            next = u"/api/v3/events/sections?"_s + cursor.query(QUrl::FullyEncoded);
        }
        if (pages == 1) {
            EXPECT_TRUE(data["prev"].is_null());
        }
    }
    EXPECT_EQ(pages, 3);
    // "Harbour 100%_Run" is the album the literal search cases below match.
    EXPECT_EQ(names, (std::vector<std::string>{"Summer Wedding", "Winter Wedding", "Portraits",
                                               "Harbour 100%_Run", "Zoo Day"}));

    // On the first page, the first album's second section is "Party" with order 2, and the second
    // album is a2.
    const Json first = gateway("GET", u"/api/v3/events/sections"_s).json()["data"];
    EXPECT_EQ(first["events"][0]["sections"][1]["name"], "Party");
    EXPECT_EQ(first["events"][0]["sections"][1]["order"], 2);
    EXPECT_EQ(first["events"][1]["id"], "a2");

    // A page of zero, a non-numeric page, and a limit of 101 are each refused with an
    // "error_message".
    for (const QString& bad : {u"page=0"_s, u"page=x"_s, u"limit=101"_s}) {
        const HttpExchange answer = gateway("GET", u"/api/v3/events/sections?"_s + bad);
        EXPECT_EQ(answer.status, 400) << bad.toStdString();
        EXPECT_TRUE(answer.json()["error_message"].is_string());
    }
}

TEST_F(GatewayContractTest, SearchMatchesNamesLiterallyInAnyCase) {
    struct Case {
        QString query;
        std::vector<std::string> ids;
    };
    const std::vector<Case> cases = {
        {u"text=WEDDING&showSection=true"_s, {"a1", "a2"}},
        {u"text=100%25_&showSection=true"_s, {"a4"}}, // % and _ are not wildcards
        {u"text=%25&showSection=true"_s, {"a4"}},
        {u"text=nothing-like-this&showSection=true"_s, {}},
        {u"text=Summer+Wedding&showSection=true"_s, {"a1"}},
    };
    for (const Case& search : cases) {
        const HttpExchange answer = gateway("GET", u"/events/text?"_s + search.query);
        ASSERT_EQ(answer.status, 200) << search.query.toStdString();
        std::vector<std::string> ids;
        const Json hits = answer.json()["data"];
        for (const Json& hit : hits)
            ids.push_back(hit["id"].get<std::string>());
        EXPECT_EQ(ids, search.ids) << search.query.toStdString();
    }
    // Without showSection the hits carry no sections; bob's albums never show for alice.
    const Json hits = gateway("GET", u"/events/text?text=wedding"_s).json()["data"];
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_FALSE(hits[0].contains("sections"));
    // A search without "text" is refused.
    EXPECT_EQ(gateway("GET", u"/events/text?showSection=true"_s).status, 400);
}

TEST_F(GatewayContractTest, CreatedAlbumsAndSectionsAppearInListingAndSearch) {
    // The name's surrounding spaces are trimmed, and the id comes back as a 24-character string.
    const HttpExchange created =
        gateway("POST", u"/api/v3/android/event"_s, u"alice"_s,
                {{"name", "  Autumn Fair  "}, {"event_date", "2025-03-04T16:00:00Z"}});
    ASSERT_EQ(created.status, 200) << created.body.toStdString();
    const std::string id = created.json()["data"].get<std::string>();
    EXPECT_EQ(id.size(), 24u);

    // Listings are newest first, so the new album heads the first page with no sections.
    const Json first = gateway("GET", u"/api/v3/events/sections"_s).json()["data"]["events"][0];
    EXPECT_EQ(first["id"], id);
    EXPECT_EQ(first["name"], "Autumn Fair");
    EXPECT_EQ(first["sections"], Json::array());

    const QString sectionsPath = u"/api/v3/events/%1/sections"_s.arg(QString::fromStdString(id));
    // The section is created under the new id. The search hit must carry the same section id that
    // the create answer returned.
    const HttpExchange section =
        gateway("POST", sectionsPath, u"alice"_s, {{"name", "Stalls"}, {"description", "Morning"}});
    ASSERT_EQ(section.status, 200) << section.body.toStdString();
    const Json hits = gateway("GET", u"/events/text?text=autumn&showSection=true"_s).json()["data"];
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]["sections"][0]["id"], section.json()["data"]);
    EXPECT_EQ(hits[0]["sections"][0]["name"], "Stalls");

    // A new album takes the account's default size.
    const Json settings =
        gateway("GET", u"/api/v3/event-settings/"_s + QString::fromStdString(id)).json()["data"];
    // "medium" is the account default that the profile test also shows.
    EXPECT_TRUE(settings["upload_resolution"]["medium"]["selected"].get<bool>());
}

TEST_F(GatewayContractTest, SearchLagsBehindCreationWhenTheAdminSaysSo) {
    // Search then lags 1500 ms behind creation. Waiting 1700 ms leaves 200 ms of margin.
    ASSERT_EQ(admin("PUT", u"/admin/config"_s, {{"searchDelayMs", 1500}}).status, 200);
    const std::string id =
        gateway("POST", u"/api/v3/android/event"_s, u"alice"_s, {{"name", "Lagging"}})
            .json()["data"];
    EXPECT_TRUE(gateway("GET", u"/events/text?text=Lagging"_s).json()["data"].empty());
    QTest::qWait(1700);
    const Json hits = gateway("GET", u"/events/text?text=Lagging"_s).json()["data"];
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]["id"], id);
}

TEST_F(GatewayContractTest, CreateRequestsAreValidated) {
    struct Case {
        QString path;
        Json body;
        int status;
    };
    // 400 for a missing, blank or non-string name, a date without a time, an impossible date, an
    // empty section name, or a non-string description. 404 for the other account's album b1 and
    // for an unknown album.
    const std::vector<Case> cases = {
        {u"/api/v3/android/event"_s, Json::object(), 400},
        {u"/api/v3/android/event"_s, {{"name", "   "}}, 400},
        {u"/api/v3/android/event"_s, {{"name", 5}}, 400},
        {u"/api/v3/android/event"_s, {{"name", "A"}, {"event_date", "2025-03-04"}}, 400},
        {u"/api/v3/android/event"_s, {{"name", "A"}, {"event_date", "2025-13-40T16:00:00Z"}}, 400},
        {u"/api/v3/events/a1/sections"_s, {{"name", ""}}, 400},
        {u"/api/v3/events/a1/sections"_s, {{"name", "X"}, {"description", 3}}, 400},
        {u"/api/v3/events/b1/sections"_s, {{"name", "Not mine"}}, 404},
        {u"/api/v3/events/no-such-album/sections"_s, {{"name", "X"}}, 404},
    };
    for (const Case& call : cases) {
        const HttpExchange answer = gateway("POST", call.path, u"alice"_s, call.body);
        EXPECT_EQ(answer.status, call.status) << call.body.dump();
        // Refusals carry a sentence: validation names the problem in "error_message".
        const Json body = answer.json();
        // Every refusal has a "message"; only validation failures add "error_message".
        EXPECT_TRUE(body["message"].is_string()) << call.body.dump();
        if (call.status == 400) {
            EXPECT_TRUE(body["error_message"].is_string()) << call.body.dump();
        }
    }
    // A non-JSON content type is refused even though the body names an album.
    const HttpExchange notJson =
        sendRequest("POST", url(u"/api/v3/android/event"_s),
                    gatewayHeaders(u"alice"_s) + Headers{{"Content-Type", "text/plain"}}, "name=A");
    EXPECT_EQ(notJson.status, 400);
}

TEST_F(GatewayContractTest, AlbumSettingsFollowTheAlbumAndTheAdmin) {
    // Collects the names of the selected upload sizes in the order items() yields them.
    const auto selected = [](const Json& data) {
        std::vector<std::string> names;
        for (const auto& [name, choice] : data["upload_resolution"].items()) {
            if (choice["selected"].get<bool>())
                names.push_back(name);
        }
        return names;
    };
    // The seed gives a1 "large" and a5 "original", both different from the account default.
    EXPECT_EQ(selected(gateway("GET", u"/api/v3/event-settings/a1"_s).json()["data"]),
              std::vector<std::string>{"large"});
    EXPECT_EQ(selected(gateway("GET", u"/api/v3/event-settings/a5"_s).json()["data"]),
              std::vector<std::string>{"original"});
    EXPECT_EQ(gateway("GET", u"/api/v3/event-settings/b1"_s).status, 404);

    // The admin can switch an album's size, and the gateway shows it at once.
    ASSERT_EQ(admin("PUT", u"/admin/events/a1/settings"_s, {{"uploadResolution", "mini"}}).status,
              200);
    EXPECT_EQ(selected(gateway("GET", u"/api/v3/event-settings/a1"_s).json()["data"]),
              std::vector<std::string>{"mini"});

    // A malformed document, for the client's fall-back.
    const Json broken = {{"id", "a1"}, {"upload_resolution", {{"large", {{"selected", "yes"}}}}}};
    // A whole "data" document replaces the settings verbatim, even with "selected" as a string. An
    // unknown size name is refused.
    ASSERT_EQ(admin("PUT", u"/admin/events/a1/settings"_s, {{"data", broken}}).status, 200);
    EXPECT_EQ(gateway("GET", u"/api/v3/event-settings/a1"_s).json()["data"], broken);
    EXPECT_EQ(admin("PUT", u"/admin/events/a1/settings"_s, {{"uploadResolution", "huge"}}).status,
              400);
}

TEST_F(GatewayContractTest, AdminCanReplaceAndRestoreTheProfile) {
    // A replacement profile is served as it is, numeric dates included. A null profile makes
    // "data" null, and DELETE brings the seed profile back.
    const Json odd = {{"log", {{"created_at", 5}, {"updated_at", 5}}}};
    ASSERT_EQ(admin("PUT", u"/admin/accounts/alice/profile"_s, {{"profile", odd}}).status, 200);
    EXPECT_EQ(gateway("GET", u"/user/single"_s).json()["data"], odd);
    ASSERT_EQ(admin("PUT", u"/admin/accounts/alice/profile"_s, {{"profile", nullptr}}).status, 200);
    EXPECT_TRUE(gateway("GET", u"/user/single"_s).json()["data"].is_null());
    ASSERT_EQ(admin("DELETE", u"/admin/accounts/alice/profile"_s).status, 200);
    EXPECT_EQ(gateway("GET", u"/user/single"_s).json()["data"]["first_name"], "Alice");
}

TEST_F(GatewayContractTest, AdminInterfaceNeedsItsToken) {
    // Health is the one admin route that needs no token.
    EXPECT_EQ(sendRequest("GET", url(u"/admin/health"_s)).status, 200);
    // No token, a wrong token, and the right token with one character added must all be refused,
    // so a prefix match is not enough.
    for (const Headers& headers :
         {Headers{}, Headers{{"X-Admin-Token", "wrong"}},
          Headers{{"X-Admin-Token", QByteArray(StandinProcess::adminToken) + "x"}}}) {
        for (const auto& [method, path] :
             std::vector<std::pair<QByteArray, QString>>{{"GET", u"/admin/state"_s},
                                                         {"POST", u"/admin/reset"_s},
                                                         {"DELETE", u"/admin/faults"_s},
                                                         {"PUT", u"/admin/accounts/alice/quota"_s},
                                                         {"POST", u"/admin/tokens"_s}}) {
            EXPECT_EQ(sendRequest(method, url(path), headers, "{}").status, 401)
                << path.toStdString();
        }
    }
    // With the real token, the same state route still answers.
    EXPECT_EQ(admin("GET", u"/admin/state"_s).status, 200);
}

TEST_F(GatewayContractTest, UnknownRoutesAndMethodsAnswerWithJsonMessages) {
    // An unknown path answers 404 and a known path with the wrong method answers 405, both with a
    // JSON "message".
    const HttpExchange missing = gateway("GET", u"/api/v3/nothing-here"_s);
    EXPECT_EQ(missing.status, 404);
    EXPECT_TRUE(missing.json()["message"].is_string());
    const HttpExchange wrongMethod = gateway("DELETE", u"/user/single"_s);
    EXPECT_EQ(wrongMethod.status, 405);
    EXPECT_TRUE(wrongMethod.json()["message"].is_string());
}

} // namespace
} // namespace zorvek::test
