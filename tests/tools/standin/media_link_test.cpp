#include "fake_bucket.h"
#include "http_exchange.h"
#include "id_tokens.h"
#include "standin_process.h"

#include <gtest/gtest.h>

#include <memory>

namespace zorvek::test {
namespace {

using namespace Qt::StringLiterals;
using Fields = QList<QPair<QByteArray, QByteArray>>;

// The media link against a bucket the test controls: the stand-in asks it whether each object
// exists before it registers the photo.
class MediaLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_standin = std::make_unique<StandinProcess>(QString(),
                                                     QStringList{u"--s3-direct"_s, m_bucket.url()});
        ASSERT_FALSE(m_standin->baseUrl().isEmpty()) << m_standin->error().toStdString();
    }

    // Tests edit entries of this list by index, so the order matters: 1 is section_id, 2 is
    // s3_link and 5 is bucket.
    static Fields fields(const QByteArray& eventId = "a1", const QByteArray& sectionId = "a1-s1",
                         const QByteArray& fileName = "IMG_0001.JPG") {
        return {{"event_id", eventId},
                {"section_id", sectionId},
                {"s3_link", "/temp/prod/" + fileName},
                {"source", "desktop_windows"},
                {"original_filename", fileName},
                {"bucket", "zorvek-upload-temp"}};
    }

    HttpExchange link(const Fields& form, const QString& uid = u"alice"_s) {
        return postMultipart(m_standin->url(u"/api/v3/media/link"_s), gatewayHeaders(uid), form);
    }

    // Yields a discarded value when the admin route does not answer JSON, so size and index checks
    // on it then fail.
    Json adminGet(const QString& path) {
        return sendRequest("GET", m_standin->url(path),
                           {{"X-Admin-Token", StandinProcess::adminToken}})
            .json();
    }

    // An ASSERT inside this void helper ends only the helper on failure, not the calling test.
    void setQuota(const Json& quota) {
        const HttpExchange answer =
            sendRequest("PUT", m_standin->url(u"/admin/accounts/alice/quota"_s),
                        {{"X-Admin-Token", StandinProcess::adminToken}},
                        QByteArray::fromStdString(quota.dump()));
        ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    }

    FakeBucket m_bucket;
    std::unique_ptr<StandinProcess> m_standin;
};

TEST_F(MediaLinkTest, LinksAnObjectThatIsInTheBucketAndCountsItsSize) {
    m_bucket.putObject("/zorvek-upload-temp/temp/prod/IMG_0001.JPG", 4096);
    const HttpExchange answer = link(fields());
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    const Json body = answer.json();
    ASSERT_TRUE(body["data"].is_string());

    // The bucket was asked with HEAD, unsigned, path-style.
    ASSERT_EQ(m_bucket.requests().size(), 1);
    EXPECT_EQ(m_bucket.requests()[0].method, "HEAD");
    EXPECT_EQ(m_bucket.requests()[0].header("x-amz-content-sha256"), "UNSIGNED-PAYLOAD");

    const Json media = adminGet(u"/admin/media?uid=alice"_s);
    ASSERT_EQ(media.size(), 1u);
    EXPECT_EQ(media[0]["id"], body["data"]);
    EXPECT_EQ(media[0]["eventId"], "a1");
    EXPECT_EQ(media[0]["sectionId"], "a1-s1");
    EXPECT_EQ(media[0]["s3Link"], "/temp/prod/IMG_0001.JPG");
    EXPECT_EQ(media[0]["source"], "desktop_windows");
    EXPECT_EQ(media[0]["originalFilename"], "IMG_0001.JPG");
    // The size comes from the bucket's answer, since the form carries none, and the same 4096
    // bytes are added to alice's usedBytes.
    EXPECT_EQ(media[0]["sizeBytes"], 4096);
    EXPECT_EQ(adminGet(u"/admin/state"_s)["accounts"][0]["quota"]["usedBytes"], 4096);
}

TEST_F(MediaLinkTest, KeysAreEscapedForTheBucketAndAnEmptySectionIsAccepted) {
    m_bucket.putObject("/zorvek-upload-temp/temp/prod/Caf%C3%A9%20%26%20Bar%2B1.jpg", 10);
    const HttpExchange answer = link(fields("a3", "", "Caf\xC3\xA9 & Bar+1.jpg"));
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    EXPECT_EQ(adminGet(u"/admin/media"_s)[0]["sectionId"], "");
}

TEST_F(MediaLinkTest, RefusesWhatTheServiceWouldRefuse) {
    m_bucket.putObject("/zorvek-upload-temp/temp/prod/IMG_0001.JPG", 1);
    struct Case {
        const char* name;
        Fields form;
        int status;
        const char* message; // in error_message for 400, message otherwise
    };
    // removeAt(1) drops section_id. Index 5 is bucket and 2 is s3_link, following the order in
    // fields().
    Fields withoutSection = fields();
    withoutSection.removeAt(1);
    Fields otherBucket = fields();
    otherBucket[5].second = "someone-elses-bucket";
    Fields badLink = fields();
    badLink[2].second = "temp/prod/IMG_0001.JPG";
    // Each expected message is matched as a substring, so "s3_link" only has to appear somewhere
    // in the error text.
    const std::vector<Case> cases = {
        {"section_id left out", withoutSection, 400, "section_id is required"},
        {"someone else's album", fields("b1", "b1-s1"), 404, "Event not found"},
        {"unknown album", fields("zz", ""), 404, "Event not found"},
        {"section of another album", fields("a1", "a2-s1"), 404, "Section not found"},
        {"other bucket", otherBucket, 400, "Unknown bucket"},
        {"link without leading slash", badLink, 400, "s3_link"},
        {"object not in the bucket", fields("a1", "a1-s1", "missing.jpg"), 400,
         "not found in the bucket"},
    };
    for (const Case& call : cases) {
        const HttpExchange answer = link(call.form);
        EXPECT_EQ(answer.status, call.status) << call.name;
        const Json body = answer.json();
        // A 400 answer carries its text in error_message, and other statuses in message. A missing
        // key or non-JSON body gives an empty string, which fails the find.
        const std::string text =
            body.value(call.status == 400 ? "error_message" : "message", std::string());
        EXPECT_NE(text.find(call.message), std::string::npos) << call.name << ": " << text;
    }
    // None of the refused calls may have stored a photo.
    EXPECT_TRUE(adminGet(u"/admin/media"_s).empty());

    // The same route given a url-encoded body must answer 400, so the contract accepts only
    // multipart for linking.
    const HttpExchange urlEncoded = sendRequest(
        "POST", m_standin->url(u"/api/v3/media/link"_s),
        gatewayHeaders(u"alice"_s) + Headers{{"Content-Type", "application/x-www-form-urlencoded"}},
        "event_id=a1");
    EXPECT_EQ(urlEncoded.status, 400);
}

TEST_F(MediaLinkTest, AFullStorageAllowanceAnswersTheLimitationMessage) {
    m_bucket.putObject("/zorvek-upload-temp/temp/prod/IMG_0001.JPG", 600);
    m_bucket.putObject("/zorvek-upload-temp/temp/prod/IMG_0002.JPG", 600);
    setQuota({{"limitBytes", 1000}, {"usedBytes", 0}});

    // This first link uses 600 of the 1000 bytes.
    EXPECT_EQ(link(fields()).status, 200);
    // 600 + 600 would pass the allowance of 1000.
    const HttpExchange over = link(fields("a1", "a1-s1", "IMG_0002.JPG"));
    EXPECT_EQ(over.status, 403);
    EXPECT_EQ(over.json()["message"], "upload media limitation has been reached");

    // Used up exactly: refused before the bucket is even asked.
    setQuota({{"usedBytes", 1000}});
    // If the count is unchanged after the call, the quota check came before any HEAD to the
    // bucket.
    const qsizetype asked = m_bucket.requests().size();
    const HttpExchange full = link(fields());
    EXPECT_EQ(full.status, 403);
    EXPECT_EQ(full.json()["message"], "upload media limitation has been reached");
    EXPECT_EQ(m_bucket.requests().size(), asked);

    // Upgrading the plan on the web dashboard lifts the limit.
    const HttpExchange upgrade =
        sendRequest("POST", m_standin->url(u"/dashboard/change-plan"_s),
                    {{"Content-Type", "application/x-www-form-urlencoded"}},
                    "email=ALICE%40contract.test&plan=unlimited");
    // The dashboard request names the account by an email in a different letter case from the
    // token's claim, and it sends no gateway headers.
    EXPECT_EQ(upgrade.status, 200);
    EXPECT_EQ(link(fields("a1", "a1-s1", "IMG_0002.JPG")).status, 200);
}

TEST_F(MediaLinkTest, ABucketThatCannotAnswerIsABadGateway) {
    m_bucket.failWith(500);
    const HttpExchange answer = link(fields());
    EXPECT_EQ(answer.status, 502);
    EXPECT_NE(answer.json().value("message", "").find("Storage is unavailable"), std::string::npos);
    EXPECT_TRUE(adminGet(u"/admin/media"_s).empty());
}

} // namespace
} // namespace zorvek::test
