// The version check on a loopback server of the test's own: what is asked, that no credentials
// go along, and that every bad outcome is simply "nothing".
#include "core/async/sync_wait.h"
#include "core/platform/installer_launcher.h"
#include "features/updater/data/update_repository.h"
#include "support/fake_http_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

// A launcher that must never be reached during a version check; any call to verifyAndStart fails
// the test.
class NeverStarts final : public InstallerLauncher {
public:
    QString detachedSignatureSuffix() const override { return {}; }
    void verifyAndStart(const QString&) override { ADD_FAILURE() << "nothing is started here"; }
};

class UpdateCheckTest : public ::testing::Test {
protected:
    // Builds a new repository for each call, pointed at the fake server's /version path with the
    // given timeout. The 30 s passed to syncWait only bounds the test itself.
    std::optional<UpdateInfoModel> fetch(std::chrono::milliseconds timeout = 8s) {
        UpdateRepository repository(
            UpdateRepository::Options{.versionCheckEndpoint = server.url(u"/version"_s),
                                      .tempFolder = dir.path(),
                                      .checkTimeout = timeout},
            std::make_shared<NeverStarts>());
        return syncWait(repository.fetchLatest(), 30s);
    }

    QTemporaryDir dir;
    test::FakeHttpServer server;
};

// Exactly one GET is expected, to /version, with platform=windows as its only query pair and
// neither an Authorization nor a FirebaseUID header.
TEST_F(UpdateCheckTest, AsksForTheWindowsBuildWithoutCredentials) {
    server.respondWith(test::FakeResponse::json(
        200, {{"versionName", "2.0.0"},
              {"versionCode", 42},
              {"downloadUrl", "https://downloads.example.com/ZorvekUploaderSetup.exe"},
              {"releaseNotes", nullptr}}));
    const std::optional<UpdateInfoModel> latest = fetch();
    ASSERT_TRUE(latest.has_value());
    EXPECT_EQ(latest->versionCode, 42);
    ASSERT_EQ(server.requests().size(), 1);
    const test::RecordedRequest& request = server.requests().at(0);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, u"/version"_s);
    EXPECT_EQ(request.query, (QList<std::pair<QString, QString>>{{u"platform"_s, u"windows"_s}}));
    EXPECT_FALSE(request.hasHeader("Authorization"));
    EXPECT_FALSE(request.hasHeader("FirebaseUID"));
}

// Each answer must give an empty result. A 500 with a well-formed body still counts as nothing, so
// the status is judged apart from the body; drop() ends the exchange without a response.
TEST_F(UpdateCheckTest, EveryBadOutcomeIsNothing) {
    const test::FakeResponse answers[] = {
        test::FakeResponse::json(
            500, {{"versionName", "2"}, {"versionCode", 42}, {"downloadUrl", "https://h/a.exe"}}),
        test::FakeResponse::json(404, {{"message", "No release"}}),
        test::FakeResponse::text(200, "", "application/json"),
        test::FakeResponse::text(200, "<html></html>"),
        test::FakeResponse::json(
            200, {{"versionName", "2"}, {"versionCode", "42"}, {"downloadUrl", "https://h/a.exe"}}),
        test::FakeResponse::drop(),
    };
    for (const test::FakeResponse& answer : answers) {
        server.respondWith(answer);
        EXPECT_FALSE(fetch().has_value()) << answer.status << ' ' << answer.body.toStdString();
    }
}

// A server that never answers, with a 300 ms limit, must give nothing rather than hang until
// syncWait's 30 s.
TEST_F(UpdateCheckTest, AServiceSlowerThanTheDeadlineIsNothing) {
    server.respondWith(test::FakeResponse::silent());
    EXPECT_FALSE(fetch(300ms).has_value());
}

} // namespace
} // namespace zorvek
