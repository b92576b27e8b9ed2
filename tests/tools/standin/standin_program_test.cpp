/*
 * Runs the standin executable as a child process and checks its exit code, stdout, stderr and what
 * it serves over HTTP. runStandin runs it directly for the command-line checks, and StandinProcess
 * runs it for the HTTP checks. baseArguments builds a full, valid command line; each test then
 * replaces or removes one entry to cause one failure. The HTTP tests start one or two
 * StandinProcess objects on a data folder. The persistence check runs two processes one after the
 * other on the same folder and compares what the second sees with what the first stored.
 */
#include "http_exchange.h"
#include "id_tokens.h"
#include "standin_process.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zorvek::test {
namespace {

using namespace Qt::StringLiterals;

// The exit code defaults to -1, so a run that timed out (runStandin returns {}) never matches the
// 1 or 2 that the tests expect.
struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Blocks for up to 30 s while the program exits on its own. On timeout it kills the process, reaps
// it, and returns an empty ProgramRun with exit code -1 and no text.
ProgramRun runStandin(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(ZORVEK_STANDIN_EXECUTABLE), arguments);
    if (!process.waitForFinished(30'000)) {
        process.kill();
        // Waits after kill so the child is reaped before the QProcess is destroyed.
        process.waitForFinished();
        return {};
    }
    // Output is read only after exit, so everything the program printed is captured; both streams
    // are decoded as UTF-8.
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The argument order is fixed because index 1 is the port value, which tests overwrite in place.
// Port 0 lets the program pick a free port, so parallel runs do not collide.
QStringList baseArguments(const QString& dataDir,
                          const QString& seed = StandinProcess::fixtureSeed()) {
    return {u"--port"_s,
            u"0"_s,
            u"--data"_s,
            dataDir,
            u"--seed"_s,
            seed,
            u"--admin-token"_s,
            u"t"_s,
            u"--firebase-project"_s,
            u"p"_s};
}

TEST(StandinProgramTest, ATakenPortIsAClearErrorAndExitOne) {
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    const QTemporaryDir data;
    QStringList arguments = baseArguments(data.path());
    // Replaces the "0" at index 1 with the port this QTcpServer already holds on localhost, so the
    // program's listen must fail.
    arguments[1] = QString::number(taken.serverPort());
    const ProgramRun run = runStandin(arguments);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    // Only the prefix is compared, so whatever reason follows the address is not checked.
    EXPECT_TRUE(run.err.startsWith(
        u"zorvek-standin: Cannot listen on 127.0.0.1:%1"_s.arg(taken.serverPort())))
        << run.err.toStdString();
}

TEST(StandinProgramTest, WrongCommandLinesAndSeedsExitTwoWithTheReason) {
    const QTemporaryDir data;
    QFile badSeed(data.filePath(u"bad-seed.json"_s));
    ASSERT_TRUE(badSeed.open(QIODevice::WriteOnly));
    // This is valid JSON whose only album has an empty name, so parsing succeeds and the seed's
    // own validation has to reject it.
    badSeed.write(
        R"({"accounts": [{"uid": "x", "email": "x@y", "albums": [{"id": "a", "name": ""}]}]})");
    badSeed.close();

    struct Case {
        QStringList arguments;
        const char* reason;
    };
    QStringList noToken = baseArguments(data.filePath(u"d1"_s));
    // Removes the token value first, while indexOf can still find the flag. Example: flag at 6 and
    // value at 7 → removeAt(7), then removeOne drops index 6.
    noToken.removeAt(noToken.indexOf(u"--admin-token"_s) + 1);
    noToken.removeOne(u"--admin-token"_s);
    QStringList badPort = baseArguments(data.filePath(u"d2"_s));
    // 70000 is above 65535, the highest TCP port number.
    badPort[1] = u"70000"_s;
    // Each case gets its own data subfolder (d1 to d5), so one run's leftovers cannot affect
    // another.
    QStringList badS3 = baseArguments(data.filePath(u"d3"_s)) << u"--s3-direct"_s << u"not a url"_s;
    const std::vector<Case> cases = {
        {noToken, "--admin-token is required"},
        {badPort, "--port must be a port number"},
        {badS3, "--s3-direct must be an http or https address"},
        {baseArguments(data.filePath(u"d4"_s), data.filePath(u"missing.json"_s)),
         "Cannot read the seed file"},
        {baseArguments(data.filePath(u"d5"_s), badSeed.fileName()),
         "accounts[0].albums[0]: \"name\" must be a non-empty text"},
    };
    for (const Case& call : cases) {
        const ProgramRun run = runStandin(call.arguments);
        // Exit code 2 marks bad command lines and seeds, distinct from the 1 for a port already in
        // use.
        EXPECT_EQ(run.exitCode, 2) << call.reason;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(call.reason))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST(StandinProgramTest, AKeptDataFolderIsNotSeededAgain) {
    const QTemporaryDir data;
    const QString dataDir = data.filePath(u"data"_s);
    {
        // The first process lives in an inner scope, so it is stopped before the second opens the
        // same folder.
        StandinProcess first(QString(), {}, dataDir);
        ASSERT_FALSE(first.baseUrl().isEmpty()) << first.error().toStdString();
        // Stores a new album for alice; the second process must find it by its text.
        const HttpExchange created =
            sendRequest("POST", first.url(u"/api/v3/android/event"_s),
                        gatewayHeaders(u"alice"_s) + Headers{{"Content-Type", "application/json"}},
                        R"({"name": "Kept across restarts"})");
        ASSERT_EQ(created.status, 200);
        EXPECT_TRUE(first.log().contains(u"POST /api/v3/android/event 200"_s));
        // Request lines never carry credentials.
        EXPECT_FALSE(first.log().contains(QString::fromLatin1(emulatorToken(u"alice"_s).left(20))));
    }
    // Same folder and same default seed: exactly one hit for "Kept" shows that the album stored by
    // the first run is still there.
    StandinProcess second(QString(), {}, dataDir);
    ASSERT_FALSE(second.baseUrl().isEmpty()) << second.error().toStdString();
    const Json hits =
        sendRequest("GET", second.url(u"/events/text?text=Kept"_s), gatewayHeaders(u"alice"_s))
            .json()["data"];
    EXPECT_EQ(hits.size(), 1u);
}

// The seed the local stack starts with: every account the gateway knows has a readable profile,
// its albums, and settings for each album.
TEST(StandinProgramTest, TheStackSeedLoads) {
    // Loads the local stack's seed instead of the fixture seed. ZORVEK_SOURCE_DIR is a
    // compile-time definition.
    StandinProcess standin(QStringLiteral(ZORVEK_SOURCE_DIR "/tools/stack/seed.json"));
    ASSERT_FALSE(standin.baseUrl().isEmpty()) << standin.error().toStdString();
    // The admin state lists every account with its uid, its "gateway" flag and its albums; the
    // loop below checks each one.
    const Json state = sendRequest("GET", standin.url(u"/admin/state"_s),
                                   {{"X-Admin-Token", StandinProcess::adminToken}})
                           .json();
    int gatewayAccounts = 0;
    for (const Json& account : state["accounts"]) {
        const QString uid = QString::fromStdString(account["uid"]);
        const HttpExchange profile =
            sendRequest("GET", standin.url(u"/user/single"_s), gatewayHeaders(uid));
        ASSERT_EQ(profile.status, 200);
        // Only accounts flagged gateway must get a profile object; the others still answer 200,
        // but with non-object data.
        EXPECT_EQ(profile.json()["data"].is_object(), account["gateway"].get<bool>())
            << uid.toStdString();
        if (!account["gateway"].get<bool>())
            continue;
        ++gatewayAccounts;
        for (const Json& album : account["albums"]) {
            const HttpExchange settings = sendRequest(
                "GET",
                standin.url(u"/api/v3/event-settings/"_s + QString::fromStdString(album["id"])),
                gatewayHeaders(uid));
            EXPECT_EQ(settings.status, 200) << album["id"];
        }
    }
    // The seed must contain at least four gateway accounts.
    EXPECT_GE(gatewayAccounts, 4);
    // The demo account's section listing must be non-empty and must carry a next-page marker.
    const Json demo = sendRequest("GET", standin.url(u"/api/v3/events/sections"_s),
                                  gatewayHeaders(u"demo-photographer"_s))
                          .json()["data"];
    EXPECT_FALSE(demo["events"].empty());
    EXPECT_TRUE(demo["next"].is_string()); // the demo account has more than one page
}

} // namespace
} // namespace zorvek::test
