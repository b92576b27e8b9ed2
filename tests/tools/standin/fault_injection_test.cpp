#include "standin_fixture.h"

#include <gtest/gtest.h>

namespace zorvek::test {
namespace {

using namespace Qt::StringLiterals;

class FaultInjectionTest : public StandinFixture {
protected:
    // Expects 201 and returns the fault's "id", or 0 when the answer has none.
    static int addFault(const Json& fault) {
        const HttpExchange answer = admin("POST", u"/admin/faults"_s, fault);
        EXPECT_EQ(answer.status, 201) << answer.body.toStdString();
        return answer.json().value("id", 0);
    }
};

TEST_F(FaultInjectionTest, StatusFaultAnswersInsteadOfTheRoute) {
    // A status fault replaces the route's answer with its own status and JSON body.
    addFault({{"path", "/user/single"},
              {"kind", "status"},
              {"status", 503},
              {"body", {{"error_message", "Maintenance"}, {"message", "Service Unavailable"}}}});
    const HttpExchange answer = gateway("GET", u"/user/single"_s);
    EXPECT_EQ(answer.status, 503);
    EXPECT_EQ(answer.json()["error_message"], "Maintenance");
    // Other routes are untouched.
    EXPECT_EQ(gateway("GET", u"/api/v3/events/sections"_s).status, 200);

    // A string body with "contentType" is sent verbatim, here as HTML, to a route reached without
    // gateway headers.
    addFault({{"path", "/version"},
              {"kind", "status"},
              {"status", 500},
              {"body", "<html>oops</html>"},
              {"contentType", "text/html"}});
    const HttpExchange html = sendRequest("GET", url(u"/version?platform=windows"_s));
    EXPECT_EQ(html.status, 500);
    EXPECT_EQ(html.body, "<html>oops</html>");
    EXPECT_EQ(html.header("Content-Type"), "text/html");
}

TEST_F(FaultInjectionTest, DelayHoldsTheAnswerBack) {
    // A delay fault still runs the route, so the listing arrives whole, at least 600 ms late.
    addFault({{"path", "/api/v3/events/sections"}, {"kind", "delay"}, {"delayMs", 600}});
    const HttpExchange slow = gateway("GET", u"/api/v3/events/sections"_s);
    EXPECT_EQ(slow.status, 200);
    EXPECT_GE(slow.elapsedMs, 600);
    EXPECT_EQ(slow.json()["data"]["events"].size(), 2u);
}

TEST_F(FaultInjectionTest, DropClosesTheConnectionWithoutAnAnswer) {
    // The lowercase method in the fault still matches the POST request.
    addFault({{"path", "/api/v3/media/link"}, {"method", "post"}, {"kind", "drop"}});
    const HttpExchange dropped =
        gateway("POST", u"/api/v3/media/link"_s, u"alice"_s, Json::object());
    // Status 0 means no HTTP answer arrived. An error that is not TimeoutError shows the
    // connection was closed rather than left waiting.
    EXPECT_EQ(dropped.status, 0);
    EXPECT_NE(dropped.error, QNetworkReply::NoError);
    EXPECT_NE(dropped.error, QNetworkReply::TimeoutError);
    // The method must match: a GET on the same path is routed (and refused as a wrong method).
    EXPECT_EQ(gateway("GET", u"/api/v3/media/link"_s).status, 405);
}

TEST_F(FaultInjectionTest, DropAfterHandlingLetsTheRouteActAndAnswersNothing) {
    // No method is given, so the fault catches this path with any method.
    addFault({{"path", "/api/v3/android/event"}, {"kind", "drop_after_handling"}});
    const HttpExchange dropped =
        gateway("POST", u"/api/v3/android/event"_s, u"alice"_s, {{"name", "Answer lost"}});
    EXPECT_EQ(dropped.status, 0);
    EXPECT_NE(dropped.error, QNetworkReply::NoError);

    // Every request the fault caught made its album, and none got an answer. (Qt may send the
    // POST again by itself; the count of hits then shows it.)
    const Json faults = admin("GET", u"/admin/faults"_s).json();
    ASSERT_EQ(faults.size(), 1u);
    const int hits = faults[0].value("hits", 0);
    EXPECT_GE(hits, 1);
    int made = 0;
    // Albums named "Answer lost" are counted across all accounts. Each fault hit must have created
    // exactly one, so a retried POST raises both counts alike.
    const Json state = admin("GET", u"/admin/state"_s).json();
    for (const Json& account : state.at("accounts")) {
        for (const Json& album : account.at("albums"))
            made += album.value("name", "") == "Answer lost" ? 1 : 0;
    }
    EXPECT_EQ(made, hits);
}

TEST_F(FaultInjectionTest, MalformedBodyIsNotJson) {
    // The trailing "*" makes the path a prefix, so both routes under /api/v3 get a 200 with a body
    // that does not parse.
    addFault({{"path", "/api/v3/*"}, {"kind", "malformed"}});
    for (const QString& path : {u"/api/v3/events/sections"_s, u"/api/v3/event-settings/a1"_s}) {
        const HttpExchange answer = gateway("GET", path);
        EXPECT_EQ(answer.status, 200) << path.toStdString();
        EXPECT_TRUE(answer.json().is_discarded()) << answer.body.toStdString();
    }
    EXPECT_TRUE(gateway("GET", u"/user/single"_s).json().is_object()); // outside the prefix
}

TEST_F(FaultInjectionTest, SlowBodyArrivesWholeInChunks) {
    // The unfaulted body is fetched first as the reference for content and size.
    const HttpExchange normal = sendRequest("GET", url(u"/help"_s));
    addFault({{"path", "/help"}, {"kind", "slow_body"}, {"chunkBytes", 256}, {"intervalMs", 100}});
    const HttpExchange slow = sendRequest("GET", url(u"/help"_s));
    EXPECT_EQ(slow.status, 200);
    EXPECT_EQ(slow.body, normal.body);
    // Rounds up: a 1000-byte body gives (1000 + 255) / 256 = 4 chunks, so the slow answer must
    // take at least 4 × 100 − 50 = 350 ms.
    const qint64 chunks = (normal.body.size() + 255) / 256;
    EXPECT_GE(slow.elapsedMs, chunks * 100 - 50);
}

TEST_F(FaultInjectionTest, CountedFaultsExpireAndClearedFaultsStop) {
    // With "times" 2, the fault answers twice and then expires, so the third request reaches the
    // route.
    addFault({{"path", "/help"}, {"kind", "status"}, {"status", 502}, {"times", 2}});
    EXPECT_EQ(sendRequest("GET", url(u"/help"_s)).status, 502);
    EXPECT_EQ(sendRequest("GET", url(u"/help"_s)).status, 502);
    EXPECT_EQ(sendRequest("GET", url(u"/help"_s)).status, 200);

    // A zero delay changes nothing but counts hits. at(0) is this fault, because the counted /help
    // fault has already expired.
    const int counted = addFault({{"path", "/dashboard"}, {"kind", "delay"}, {"delayMs", 0}});
    sendRequest("GET", url(u"/dashboard"_s));
    sendRequest("GET", url(u"/dashboard"_s));
    EXPECT_EQ(admin("GET", u"/admin/faults"_s).json().at(0).value("hits", 0), 2);
    ASSERT_EQ(admin("DELETE", u"/admin/faults/"_s + QString::number(counted)).status, 200);

    // Removing one fault by id leaves the other in force. DELETE /admin/faults clears all of them,
    // and deleting an id that is already gone answers 404.
    const int first = addFault({{"path", "/help"}, {"kind", "status"}, {"status", 418}});
    addFault({{"path", "/dashboard"}, {"kind", "status"}, {"status", 418}});
    EXPECT_EQ(admin("GET", u"/admin/faults"_s).json().size(), 2u);
    ASSERT_EQ(admin("DELETE", u"/admin/faults/"_s + QString::number(first)).status, 200);
    EXPECT_EQ(sendRequest("GET", url(u"/help"_s)).status, 200);
    EXPECT_EQ(sendRequest("GET", url(u"/dashboard"_s)).status, 418);
    ASSERT_EQ(admin("DELETE", u"/admin/faults"_s).status, 200);
    EXPECT_EQ(sendRequest("GET", url(u"/dashboard"_s)).status, 200);
    EXPECT_EQ(admin("DELETE", u"/admin/faults/"_s + QString::number(first)).status, 404);
}

TEST_F(FaultInjectionTest, TheAdminInterfaceIsNeverFaulted) {
    addFault({{"path", "/*"}, {"kind", "drop"}});
    EXPECT_EQ(sendRequest("GET", url(u"/help"_s)).status, 0);
    EXPECT_EQ(admin("GET", u"/admin/state"_s).status, 200);
    EXPECT_EQ(admin("DELETE", u"/admin/faults"_s).status, 200);
    EXPECT_EQ(sendRequest("GET", url(u"/help"_s)).status, 200);
}

TEST_F(FaultInjectionTest, BadFaultsAreRefusedWithTheReason) {
    // In order: no path, a path without a leading "/", an unknown kind, a delay without "delayMs",
    // status 42, zero "chunkBytes", zero "times", and a negative delay.
    const std::vector<Json> bad = {
        {{"kind", "drop"}},
        {{"path", "help"}, {"kind", "drop"}},
        {{"path", "/help"}, {"kind", "explode"}},
        {{"path", "/help"}, {"kind", "delay"}},
        {{"path", "/help"}, {"kind", "status"}, {"status", 42}},
        {{"path", "/help"}, {"kind", "slow_body"}, {"chunkBytes", 0}},
        {{"path", "/help"}, {"kind", "drop"}, {"times", 0}},
        {{"path", "/help"}, {"kind", "delay"}, {"delayMs", -5}},
    };
    for (const Json& fault : bad) {
        const HttpExchange answer = admin("POST", u"/admin/faults"_s, fault);
        EXPECT_EQ(answer.status, 400) << fault.dump();
        EXPECT_FALSE(answer.json().value("message", "").empty()) << fault.dump();
    }
    // None of the refused faults was stored.
    EXPECT_TRUE(admin("GET", u"/admin/faults"_s).json().empty());
}

} // namespace
} // namespace zorvek::test
