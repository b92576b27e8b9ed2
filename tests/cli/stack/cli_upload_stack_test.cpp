// The built zorvek-uploader-cli uploading real photos to the running local stack: the photos
// must reach the bucket at the album's size and be registered in the album, and an interrupted
// `start --follow` must leave the local store ready for the next start.
#include "cli/stack/cli_result.h"
#include "core/async/sync_wait.h"
#include "core/network/http_client.h"
#include "support/local_stack.h"
#include "support/standin_admin.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;
using nlohmann::json;

// Every test here binds tab 1 to this seeded album and section, which other stack tests also use.
const QString weddingAlbum = u"evt-demo-wedding-lena-marco"_s;
const QString weddingSection = u"sec-demo-wedding-lena-marco-s2"_s;

using test::CliResult;

// An APP1 segment with a big-endian TIFF header whose IFD0 holds only the Orientation tag.
QByteArray exifOrientation(quint16 orientation) {
    // The 16-bit orientation is appended high byte first to match the big-endian header. The whole
    // TIFF block comes to 26 bytes.
    const QByteArray tiff = QByteArray("MM\x00\x2a\x00\x00\x00\x08"
                                       "\x00\x01"
                                       "\x01\x12\x00\x03\x00\x00\x00\x01",
                                       18) +
                            QByteArray(1, static_cast<char>(orientation >> 8)) +
                            QByteArray(1, static_cast<char>(orientation & 0xff)) +
                            QByteArray(6, '\0');
    // The Exif identifier is six bytes including its two NULs, so the length is passed explicitly;
    // without it, construction would stop at the first NUL.
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    // A JPEG segment length counts its own two bytes but not the marker, so 6 + 26 = 32 payload
    // bytes give 34.
    const auto length = static_cast<quint16>(payload.size() + 2);
    return QByteArray("\xff\xe1", 2) + QByteArray(1, static_cast<char>(length >> 8)) +
           QByteArray(1, static_cast<char>(length & 0xff)) + payload;
}

// Uses the same per-test home as the other stack tests. It adds a photo folder, a unique file
// prefix, an admin client, and a signed-in account whose tab 1 is bound to the wedding section.
class CliUploadStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        stack = test::findLocalStack(&error);
        ASSERT_TRUE(stack) << error.toStdString();
        ASSERT_TRUE(home.isValid());
        const QString root = home.path();
        for (const auto& [name, sub] : {std::pair{u"HOME"_s, u"home"_s},
                                        {u"XDG_DATA_HOME"_s, u"home/.local/share"_s},
                                        {u"XDG_CONFIG_HOME"_s, u"home/.config"_s},
                                        {u"XDG_CACHE_HOME"_s, u"home/.cache"_s},
                                        {u"XDG_RUNTIME_DIR"_s, u"runtime"_s},
                                        {u"TMPDIR"_s, u"tmp"_s}}) {
            QDir().mkpath(root + u'/' + sub);
            environment.insert(name, root + u'/' + sub);
        }
        QFile::setPermissions(root + u"/runtime"_s, QFileDevice::ReadOwner |
                                                        QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner);
        environment.remove(u"ZORVEK_CONFIG"_s);
        photos = root + u"/photos"_s;
        QDir().mkpath(photos);
        // Names no other run used: the bucket and the album outlive the test.
        prefix = u"cli-%1"_s.arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
        admin = std::make_unique<test::StandinAdmin>(*stack);
        // Large photos (3600 pixels), whatever an earlier test set.
        admin->call("PUT", u"/events/%1/settings"_s.arg(weddingAlbum),
                    json{{"uploadResolution", "large"}});

        // Signing in and binding tab 1 happen here, so every test begins directly with add or tab
        // folder on tab 1.
        const CliResult login = run(
            {u"login"_s, u"--email"_s, stack->stackValue(u"demo_email"_s), u"--password-stdin"_s},
            stack->stackValue(u"demo_password"_s).toUtf8() + '\n');
        ASSERT_EQ(login.exitCode, 0) << login.describe();
        const CliResult bound = run({u"tab"_s, u"album"_s, u"1"_s, u"--album"_s, weddingAlbum,
                                     u"--section"_s, weddingSection});
        ASSERT_EQ(bound.exitCode, 0) << bound.describe();
    }
    // The seeded album is shared with the other stack tests: leave it at its seeded size.
    void TearDown() override {
        // admin is null when SetUp stopped before creating it. Otherwise the album is set back to
        // large, undoing the crash test's switch to original.
        if (admin)
            admin->call("PUT", u"/events/%1/settings"_s.arg(weddingAlbum),
                        json{{"uploadResolution", "large"}});
    }

    std::unique_ptr<QProcess> start(const QStringList& arguments) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->start(QStringLiteral(ZORVEK_CLI_EXECUTABLE),
                       QStringList{u"--config"_s, stack->configPath} + arguments);
        EXPECT_TRUE(process->waitForStarted(10'000)) << process->errorString().toStdString();
        return process;
    }

    static CliResult finish(QProcess& process, const QByteArray& input = {}) {
        if (!input.isEmpty())
            process.write(input);
        process.closeWriteChannel();
        CliResult result;
        // Three minutes here, because starts upload real photos and the crash test's last start
        // sends everything still left.
        if (!process.waitForFinished(180'000)) {
            process.kill();
            process.waitForFinished(5000);
            ADD_FAILURE() << "the command line did not finish in time";
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    CliResult run(const QStringList& arguments, const QByteArray& input = {}) {
        auto process = start(arguments);
        return finish(*process, input);
    }

    // A photo of `width` x `height` pixels as stored, optionally tagged with an EXIF orientation.
    QString photo(const QString& name, int width, int height,
                  std::optional<quint16> orientation = std::nullopt) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(60, 140, 90));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(image.save(&buffer, "JPEG", 80));
        // The segment goes directly after the two-byte start-of-image marker that opens every
        // JPEG, which is the usual place for an EXIF segment.
        if (orientation)
            bytes.insert(2, exifOrientation(*orientation));
        // The file is named <prefix>-<name> in the photo folder, e.g.
        // cli-0a1b2c3d4e-small-800x600.jpg.
        const QString path = photos + u'/' + prefix + u'-' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The demo account's media in the wedding album whose file names start with this test's
    // prefix.
    QList<json> registered() {
        QList<json> found;
        // The admin call returns all of the demo account's media in the album, including media
        // other runs left behind; the prefix filter keeps only this test's.
        const json media = admin->call("GET", u"/media?uid=%1&eventId=%2"_s.arg(
                                                  stack->stackValue(u"demo_uid"_s), weddingAlbum));
        for (const json& medium : media)
            if (QString::fromStdString(medium.value("originalFilename", std::string()))
                    .startsWith(prefix))
                found.append(medium);
        return found;
    }

    // The stored object behind a medium, read from the S3 server behind the front.
    QByteArray object(const json& medium) {
        HttpClient client(
            HttpTimeouts{.connect = std::chrono::seconds(10), .receive = std::chrono::seconds(30)});
        // The URL joins the direct server address, the medium's bucket and its s3Link exactly as
        // stored, with no separator added between the last two.
        HttpRequest request{
            .method = "GET",
            .url = QUrl(stack->stackValue(u"s3_direct_url"_s) + u'/' +
                        QString::fromStdString(medium.at("bucket").get<std::string>()) +
                        QString::fromStdString(medium.at("s3Link").get<std::string>()))};
        // UNSIGNED-PAYLOAD is the S3 content-hash value for a request whose body is not hashed.
        request.setHeader("x-amz-content-sha256", "UNSIGNED-PAYLOAD");
        const HttpResponse response =
            syncWait(client.send(std::move(request)), std::chrono::seconds(40));
        EXPECT_TRUE(response.isSuccess()) << response.failureMessage.toStdString();
        return response.body;
    }

    QJsonObject status() {
        // Asks for tab 1's status. Any exit code except 2 is accepted, and the array's first entry
        // holds that tab's counts.
        const CliResult result = run({u"status"_s, u"1"_s, u"--json"_s});
        EXPECT_NE(result.exitCode, 2) << result.describe();
        return result.jsonArray().at(0).toObject();
    }

    std::optional<test::LocalStack> stack;
    std::unique_ptr<test::StandinAdmin> admin;
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString photos;
    QString prefix;
};

TEST_F(CliUploadStackTest, EveryPhotoIsRegisteredAtTheAlbumsSize) {
    // Stored size, and the size the album's 3600 pixels and the EXIF orientation make of it.
    struct Expected {
        QString path;
        QSize size;
    };
    // 5000x3000 is scaled so its long side is 3600: 3000 × 3600 / 5000 = 2160. The 4000x3000 photo
    // tagged 6 is turned upright to 3000x4000 and then scaled to 2700x3600. 800x600 is under the
    // limit and is kept as it is.
    const QList<Expected> expected = {
        {photo(u"wide-5000x3000.jpg"_s, 5000, 3000), QSize(3600, 2160)},
        {photo(u"upright-4000x3000-exif6.jpg"_s, 4000, 3000, 6), QSize(2700, 3600)},
        {photo(u"small-800x600.jpg"_s, 800, 600), QSize(800, 600)},
    };
    // Not a photo: a drop passes it over.
    QFile notes(photos + u"/notes.txt"_s);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("shot list\n");
    notes.close();

    // Adding the folder picks up the three JPEGs and passes over notes.txt, hence "3 added".
    const CliResult added = run({u"add"_s, u"1"_s, photos});
    ASSERT_EQ(added.exitCode, 0) << added.describe();
    EXPECT_EQ(added.out, u"Tab 1 has 3 photo(s); 3 added.\n"_s);
    // A path that does not exist is refused with 2.
    const CliResult missing = run({u"add"_s, u"1"_s, photos + u"/nothing-here.jpg"_s});
    EXPECT_EQ(missing.exitCode, 2) << missing.describe();
    EXPECT_TRUE(missing.err.contains(u"does not exist"_s)) << missing.describe();

    // Without --follow, start returns once every photo has been sent. It prints one "uploaded
    // <path>" line per photo, then a summary.
    const CliResult started = run({u"start"_s, u"1"_s});
    ASSERT_EQ(started.exitCode, 0) << started.describe();
    for (const Expected& photo : expected)
        EXPECT_TRUE(started.out.contains(u"uploaded %1\n"_s.arg(photo.path))) << started.describe();
    EXPECT_TRUE(started.out.contains(u"Tab 1: 3 uploaded, 0 failed, 0 waiting."_s))
        << started.describe();

    const QList<json> media = registered();
    // The count shows each photo was registered once.
    ASSERT_EQ(media.size(), expected.size());
    for (const Expected& photo : expected) {
        const QString name = QFileInfo(photo.path).fileName();
        const auto medium = std::find_if(media.begin(), media.end(), [&](const json& m) {
            return m.value("originalFilename", std::string()) == name.toStdString();
        });
        ASSERT_NE(medium, media.end()) << name.toStdString();
        EXPECT_EQ(medium->value("sectionId", std::string()), weddingSection.toStdString());
        const QByteArray bytes = object(*medium);
        // The size the album recorded must equal the stored object's length.
        EXPECT_EQ(medium->value("sizeBytes", qint64{-1}), bytes.size()) << name.toStdString();
        // Decoding the stored bytes shows the album's size was applied, rotation included.
        const QImage image = QImage::fromData(bytes);
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        EXPECT_EQ(image.size(), photo.size) << name.toStdString();
    }

    const QJsonObject counts = status();
    EXPECT_EQ(counts.value(u"photos"_s).toInt(-1), 3);
    EXPECT_EQ(counts.value(u"uploaded"_s).toInt(-1), 3);
    EXPECT_EQ(counts.value(u"failed"_s).toInt(-1), 0);
    EXPECT_EQ(counts.value(u"waiting"_s).toInt(-1), 0);

    // A second start has nothing left to send and registers nothing twice.
    const CliResult again = run({u"start"_s, u"1"_s});
    EXPECT_EQ(again.exitCode, 0) << again.describe();
    EXPECT_EQ(registered().size(), expected.size());
}

TEST_F(CliUploadStackTest, AnInterruptedFollowLeavesTheRestPendingForTheNextStart) {
    // More photos than the six upload slots, each held up at the bucket, so that some still wait
    // when the interrupt comes.
    constexpr int count = 10;
    // Ten 400x300 photos named batch-00 to batch-09.
    for (int i = 0; i < count; ++i)
        photo(u"batch-%1.jpg"_s.arg(i, 2, 10, QChar(u'0')), 400, 300);
    // Binding the folder to the tab, instead of using add, is what gives the tab its ten photos;
    // status later counts ten.
    ASSERT_EQ(run({u"tab"_s, u"folder"_s, u"1"_s, photos}).exitCode, 0);

    HttpClient client(
        HttpTimeouts{.connect = std::chrono::seconds(10), .receive = std::chrono::seconds(30)});
    // Sends one request to the bucket server's admin address with the stack's token and expects
    // success. A null body means no body is sent.
    const auto s3Admin = [&](const QByteArray& method, const QString& route, const json& body) {
        HttpRequest request{.method = method,
                            .url = QUrl(stack->stackValue(u"s3_admin_url"_s) + route)};
        request.setHeader("X-Admin-Token", stack->stackValue(u"admin_token"_s).toUtf8());
        if (!body.is_null()) {
            request.contentType = "application/json";
            request.body = QByteArray::fromStdString(body.dump());
        }
        const HttpResponse response =
            syncWait(client.send(std::move(request)), std::chrono::seconds(30));
        EXPECT_TRUE(response.isSuccess()) << response.body.toStdString();
    };
    // Only object keys under temp/prod/<prefix> are delayed, so other tests' uploads are not
    // slowed.
    const QString keyPrefix = u"temp/prod/"_s + prefix;
    // Three seconds per matching bucket call keeps the first uploads in flight when the interrupt
    // arrives.
    s3Admin("POST", u"/faults"_s,
            json{{"kind", "delay"}, {"delayMs", 3000}, {"keyPrefix", keyPrefix.toStdString()}});

    auto following = start({u"--verbose"_s, u"start"_s, u"1"_s, u"--follow"_s});
    QByteArray diagnostics;
    // Standard error is drained on each poll and kept, because readAllStandardError never returns
    // the same bytes twice. The "task start:" line shows an upload has begun.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            diagnostics += following->readAllStandardError();
            return diagnostics.contains("task start:");
        },
        60'000))
        << diagnostics.toStdString();
    // SIGINT asks the process to stop, and the test then expects exit 0 with a summary.
    ASSERT_EQ(::kill(static_cast<pid_t>(following->processId()), SIGINT), 0);
    CliResult interrupted = finish(*following);
    // What the poll drained is put back in front, so describe() shows all of standard error.
    interrupted.err.prepend(QString::fromUtf8(diagnostics));
    // The fault is removed before the asserts, so a failed assert does not leave the delay in
    // place.
    s3Admin("DELETE", u"/faults?keyPrefix=%1"_s.arg(keyPrefix), nullptr);
    ASSERT_EQ(interrupted.exitCode, 0) << interrupted.describe();

    // What ran finished and was recorded; the rest waits, and the store says what the album has.
    const QJsonObject after = status();
    // Every photo must be either uploaded or waiting, with none failed. The album must hold
    // exactly as many of this test's media as the store counts as uploaded.
    const int uploaded = after.value(u"uploaded"_s).toInt(-1);
    EXPECT_EQ(after.value(u"photos"_s).toInt(-1), count);
    EXPECT_EQ(after.value(u"failed"_s).toInt(-1), 0);
    EXPECT_GT(uploaded, 0);
    EXPECT_GT(after.value(u"waiting"_s).toInt(-1), 0);
    EXPECT_EQ(uploaded + after.value(u"waiting"_s).toInt(-1), count);
    EXPECT_EQ(registered().size(), uploaded);
    EXPECT_TRUE(interrupted.out.contains(
        u"Tab 1: %1 uploaded, 0 failed, %2 waiting."_s.arg(uploaded).arg(count - uploaded)))
        << interrupted.describe();

    // The resumed start uploads only the rest: e.g. with 6 uploaded before, it reports 4 uploaded
    // and 0 waiting.
    const CliResult resumed = run({u"start"_s, u"1"_s});
    ASSERT_EQ(resumed.exitCode, 0) << resumed.describe();
    EXPECT_TRUE(
        resumed.out.contains(u"Tab 1: %1 uploaded, 0 failed, 0 waiting."_s.arg(count - uploaded)))
        << resumed.describe();
    const QJsonObject done = status();
    EXPECT_EQ(done.value(u"uploaded"_s).toInt(-1), count);
    EXPECT_EQ(done.value(u"waiting"_s).toInt(-1), 0);
    EXPECT_EQ(registered().size(), count);
}

// A crash at any moment loses nothing and leaves nothing behind: 200 photos (eight of them
// multipart) are uploaded by a command line killed with SIGKILL ten times at random moments, then
// by one more start to the end. Every photo is registered, at most once more per kill, each
// object holds its photo's bytes (the album keeps the original size), and the bucket holds no
// unfinished multipart upload. The moments come from a seed printed at the start; set
// ZORVEK_CRASH_SEED to run the same ones again.
TEST_F(CliUploadStackTest, KillsAtRandomMomentsLoseNothingAndLeaveNoUnfinishedUpload) {
    // 192 + 8 = 200 photos in all.
    constexpr int smallCount = 192;
    constexpr int largeCount = 8;
    constexpr int kills = 10;
    const QString seedText = qEnvironmentVariable("ZORVEK_CRASH_SEED");
    // The seed fixes both the noise bytes and the pauses before each kill, so a given seed
    // reproduces a run.
    const quint32 seed =
        seedText.isEmpty() ? QRandomGenerator::system()->generate() : seedText.toUInt();
    // The seed is printed and flushed at once, so it stays in the output even if the run dies
    // later.
    std::printf("crash test seed: %u (ZORVEK_CRASH_SEED=%u repeats it)\n", seed, seed);
    std::fflush(stdout);
    QRandomGenerator random(seed);

    // Original resolution makes the album keep each file unchanged, so every stored object can be
    // compared byte for byte with its file. TearDown sets large back.
    admin->call("PUT", u"/events/%1/settings"_s.arg(weddingAlbum),
                json{{"uploadResolution", "original"}});
    QHash<QString, QByteArray> originals; // file name -> bytes
    for (int i = 0; i < smallCount; ++i) {
        // Files small-000 to small-191, each 64x48; the expected bytes are read back from disk.
        const QString path = photo(u"small-%1.jpg"_s.arg(i, 3, 10, QChar(u'0')), 64, 48);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        originals.insert(QFileInfo(path).fileName(), file.readAll());
    }
    for (int i = 0; i < largeCount; ++i) {
        // A small picture followed by noise: still a JPEG to every reader, and 6 to 16 MiB, so
        // two to four parts.
        const QString path = photo(u"large-%1.jpg"_s.arg(i), 64, 48);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        // Noise grows by 1,300,000 bytes per file, from 6,291,456 bytes for large-0 to 15,391,456
        // for large-7.
        QByteArray noise(6 * 1024 * 1024 + i * 1'300'000, Qt::Uninitialized);
        // 6 MiB and 1,300,000 are both multiples of four, so size / 4 words fill the whole buffer.
        random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        bytes += noise;
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(file.write(bytes), bytes.size());
        // The expected bytes are the padded file exactly as written.
        originals.insert(QFileInfo(path).fileName(), bytes);
    }
    const CliResult added = run({u"add"_s, u"1"_s, photos});
    ASSERT_EQ(added.exitCode, 0) << added.describe();

    // Every bucket call of this test is held up a little, so that an upload spans enough time
    // for the kills to land in every stretch of it.
    HttpClient client(
        HttpTimeouts{.connect = std::chrono::seconds(10), .receive = std::chrono::seconds(30)});
    // Same admin request as in the follow test, but the reply is parsed. json::parse with
    // exceptions off returns a discarded value instead of throwing when the body is not JSON.
    const auto s3Admin = [&](const QByteArray& method, const QString& route, const json& body) {
        HttpRequest request{.method = method,
                            .url = QUrl(stack->stackValue(u"s3_admin_url"_s) + route)};
        request.setHeader("X-Admin-Token", stack->stackValue(u"admin_token"_s).toUtf8());
        if (!body.is_null()) {
            request.contentType = "application/json";
            request.body = QByteArray::fromStdString(body.dump());
        }
        const HttpResponse response =
            syncWait(client.send(std::move(request)), std::chrono::seconds(30));
        EXPECT_TRUE(response.isSuccess()) << response.body.toStdString();
        return json::parse(response.body.toStdString(), nullptr, false);
    };
    const QString keyPrefix = u"temp/prod/"_s + prefix;
    // 150 ms per bucket call under this test's prefix.
    s3Admin("POST", u"/faults"_s,
            json{{"kind", "delay"}, {"delayMs", 150}, {"keyPrefix", keyPrefix.toStdString()}});

    int killed = 0;
    // Each round starts a fresh run. The loop stops early if a run finishes before its kill lands.
    for (int kill = 1; kill <= kills; ++kill) {
        auto starting = start({u"--verbose"_s, u"start"_s, u"1"_s});
        QByteArray diagnostics;
        // The wait ends when an upload has begun or the process has already exited, for up to a
        // minute.
        const bool uploading = QTest::qWaitFor(
            [&] {
                diagnostics += starting->readAllStandardError();
                return diagnostics.contains("task start:") ||
                       starting->state() == QProcess::NotRunning;
            },
            60'000);
        ASSERT_TRUE(uploading) << diagnostics.toStdString();
        // A random pause of 50 to 799 ms (bounded excludes its upper end) decides where in the
        // upload the kill lands.
        QTest::qWait(static_cast<int>(random.bounded(50, 800)));
        if (starting->state() == QProcess::NotRunning)
            break; // everything was sent before this kill
        // SIGKILL gives the process no chance to clean up, so whatever was in flight is left as it
        // stood.
        ASSERT_EQ(::kill(static_cast<pid_t>(starting->processId()), SIGKILL), 0);
        starting->waitForFinished(10'000);
        // killed counts only the rounds that ended in a kill.
        ++killed;
    }
    std::printf("killed %d times\n", killed);
    s3Admin("DELETE", u"/faults?keyPrefix=%1"_s.arg(keyPrefix), nullptr);

    // With the delay removed, one uninterrupted start must finish everything.
    const CliResult last = run({u"start"_s, u"1"_s});
    ASSERT_EQ(last.exitCode, 0) << last.describe();

    // Counts the registrations for each original file name.
    QHash<QString, int> registrations;
    const QList<json> media = registered();
    for (const json& medium : media)
        ++registrations[QString::fromStdString(medium.value("originalFilename", std::string()))];
    // All 200 names must be registered at least once.
    EXPECT_EQ(registrations.size(), originals.size()) << "every photo is registered";
    EXPECT_GT(killed, 0);
    // Extra registrations are allowed up to one per kill: with 10 kills, at most 210 media for 200
    // photos.
    EXPECT_LE(media.size() - originals.size(), killed) << "at most one more registration per kill";
    for (auto photo = originals.cbegin(); photo != originals.cend(); ++photo) {
        const auto medium = std::find_if(media.begin(), media.end(), [&](const json& m) {
            return m.value("originalFilename", std::string()) == photo.key().toStdString();
        });
        ASSERT_NE(medium, media.end()) << photo.key().toStdString();
        // Only the first medium found for each name is compared with the file's bytes.
        EXPECT_TRUE(object(*medium) == photo.value()) << photo.key().toStdString();
    }
    // The bucket server lists its multipart uploads that are still open; any key under this test's
    // prefix counts as unfinished.
    const json uploads = s3Admin("GET", u"/uploads"_s, nullptr);
    int unfinished = 0;
    for (const json& upload : uploads.at("uploads"))
        if (QString::fromStdString(upload.at("key").get<std::string>()).startsWith(keyPrefix))
            ++unfinished;
    EXPECT_EQ(unfinished, 0) << "no unfinished multipart upload of ours is left in the bucket";
}

} // namespace
} // namespace zorvek
