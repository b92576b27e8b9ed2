/*
 * Tests UploadRepository against a fake HTTP server, a recording bucket and a scripted image
 * processor. Each upload stores the file or its resized bytes in the bucket, then posts a
 * multipart media-link form to linkPath. The outcome and the "zorvek.UploadRepository" log lines
 * follow from that link's answer. The tests check the bucket's puts, the form fields, the log
 * text, and the error text or type. They also check that uploads of the same name take turns, that
 * links go one at a time, and that an optional database gets its record status written.
 */
#include "core/async/sync_wait.h"
#include "core/local/album_upload_record.h"
#include "core/local/album_upload_record_dao.h"
#include "core/local/app_database.h"
#include "core/network/api_service.h"
#include "core/network/http_client.h"
#include "core/platform/app_paths.h"
#include "core/utils/general_error.h"
#include "features/uploader/data/image_processor.h"
#include "features/uploader/data/storage_limit_exceeded_exception.h"
#include "features/uploader/data/unsupported_image_format_exception.h"
#include "features/uploader/data/upload_repository.h"
#include "features/uploader/multipart_fields.h"
#include "features/uploader/recording_bucket.h"
#include "support/fake_http_server.h"
#include "support/fake_image_work.h"
#include "support/log_recorder.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using Fields = QList<std::pair<QString, QString>>;

// requestsTo and linkForms filter the recorded requests by this path, so only media-link posts are
// counted.
const QString linkPath = u"/api/v3/media/link"_s;

class UploadRepositoryTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so the handler can capture bucket and linkAnswer
    // through this.
    UploadRepositoryTest() {
        // Every media link closes its key in the bucket's overlap record as the gateway sees it,
        // before the answer leaves.
        server.setHandler([this](const test::RecordedRequest& request) {
            // The multipart boundary comes from the content-type header, so both are needed to
            // split the body into ordered name/value pairs.
            const Fields fields =
                test::multipartFields(request.header("content-type"), request.body);
            for (const auto& [name, value] : fields) {
                // The bucket is told the name is done while the request is still being answered,
                // so a waiting upload of the same name is released only once its predecessor's
                // link has arrived.
                if (name == u"original_filename"_s)
                    bucket.close(value);
            }
            // linkAnswer is read at request time, so a test that reassigns it changes the answer
            // for later links only.
            return linkAnswer;
        });
    }

    // A photo file `name` in the folder `folder` (made when missing), holding `content`.
    DetectedFile photo(const QString& name, const QByteArray& content = "pixels",
                       const QString& folder = u"in"_s) {
        // mkpath lets tests place files of equal name in different folders, giving distinct paths.
        QDir(dir.path()).mkpath(folder);
        const QString path = dir.filePath(folder + u'/' + name);
        QFile file(path);
        // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function that
        // yields a value.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return DetectedFile{.path = path, .fileName = name};
    }

    // Event "evt-1" and tab "tab-1" are fixed. A null limit means original resolution: the file
    // goes up as is and no resize worker starts.
    Task<void> upload(const DetectedFile& file, std::optional<int> limit = std::nullopt,
                      const QString& sectionId = u"sec-1"_s, UploadProgress progress = {}) {
        return repository.upload(file, u"evt-1"_s, limit, std::move(progress), sectionId,
                                 u"tab-1"_s);
    }

    // The failure's text form, or "<success>".
    static QString outcomeOf(Task<void> task) {
        // Any exception is turned into its text form, so table tests compare one string per case.
        // Storage-full text has no "Exception: " prefix, while the generic errors do.
        try {
            syncWait(std::move(task), 20s);
            return u"<success>"_s;
        } catch (...) {
            return errorTextForm(std::current_exception());
        }
    }

    // Only messages of the repository's logging category are kept, so other categories cannot
    // shift the indexes tests use.
    QStringList lines() const { return log.messages(u"zorvek.UploadRepository"_s); }

    QList<Fields> linkForms() const {
        QList<Fields> forms;
        for (const test::RecordedRequest& request : server.requestsTo(linkPath))
            forms << test::multipartFields(request.header("content-type"), request.body);
        return forms;
    }

    // Declared first, so it is constructed before, and destroyed after, every other member.
    test::LogRecorder log;
    QTemporaryDir dir;
    test::FakeHttpServer server;
    // The default answer is 200 with data "media-1". Tests may replace it before an upload.
    test::FakeResponse linkAnswer = test::FakeResponse::json(200, {{"data", "media-1"}});
    HttpClient client;
    ApiService api{client};
    // Tests read script->inputs() and script->factoryCalls() to see what the resize step received
    // and whether a worker was made.
    std::shared_ptr<test::FakeImageScript> script = test::FakeImageScript::create();
    ImageProcessor processor{script->factory(), 1};
    test::RecordingBucket bucket;
    // The repository is built from bucket, api and processor, so it must be declared after them.
    // Its base URL comes from the fake server.
    UploadRepository repository{
        bucket, api, ApiConstants(server.baseUrl(), QUrl(u"http://relay/callback"_s)), processor};
};

// With a limit of 3600 the PNG goes through the resize step. It goes up as bytes, not as a file
// path, under its original name, and an empty section id is passed through unchanged.
TEST_F(UploadRepositoryTest, AResizedPngGoesUpUnderItsOwnNameAndIsLinkedWithTheSixFields) {
    std::vector<double> progress;
    syncWait(upload(photo(u"scan.png"_s, "png-bytes"), 3600, u""_s,
                    [&progress](double fraction) { progress.push_back(fraction); }),
             20s);

    ASSERT_EQ(bucket.puts.size(), 1);
    EXPECT_EQ(bucket.puts[0].fileName, u"scan.png"_s);
    // The fake resize prefixes its input with "jpeg:", so "png-bytes" becomes "jpeg:png-bytes"
    // while the name stays scan.png.
    EXPECT_EQ(bucket.puts[0].bytes, QByteArray("jpeg:png-bytes"));
    EXPECT_FALSE(bucket.puts[0].filePath);
    EXPECT_EQ(script->inputs(), QStringList{u"png-bytes"_s});
    // Two reports: 0.5 and then 1.0.
    EXPECT_EQ(progress, (std::vector<double>{0.5, 1.0}));

    // Fields is an ordered list, so the comparison also fixes the order of the six form fields.
    // s3_link is "/temp/prod/" followed by the file name.
    const Fields expected = {{u"event_id"_s, u"evt-1"_s},
                             {u"section_id"_s, u""_s},
                             {u"s3_link"_s, u"/temp/prod/scan.png"_s},
                             {u"source"_s, u"desktop_windows"_s},
                             {u"original_filename"_s, u"scan.png"_s},
                             {u"bucket"_s, u"zorvek-upload-temp"_s}};
    ASSERT_EQ(linkForms().size(), 1);
    EXPECT_EQ(linkForms()[0], expected);
    EXPECT_EQ(server.requestsTo(linkPath)[0].method, "POST");

    const QStringList logged = lines();
    // On failure the whole log is printed to show which line was missing or extra.
    ASSERT_EQ(logged.size(), 5) << logged.join(u'\n').toStdString();
    EXPECT_EQ(logged[0],
              u"upload start: \"scan.png\" eventId=evt-1 sectionId= maxDimension=3600"_s);
    EXPECT_EQ(logged[1], u"\"scan.png\": waiting for resize worker\u2026"_s);
    EXPECT_EQ(logged[2], u"\"scan.png\": resize step done (uploading resized bytes)"_s);
    EXPECT_EQ(logged[3], u"\"scan.png\": S3 upload done, s3Link=/temp/prod/scan.png"_s);
    // The elapsed time varies, so only its digits are matched.
    EXPECT_TRUE(QRegularExpression(u"^upload SUCCESS: \"scan.png\" in \\d+ms$"_s)
                    .match(logged[4])
                    .hasMatch())
        << logged[4].toStdString();
}

// Without a limit the bucket gets the file path and no bytes, and the script's factory is never
// called.
TEST_F(UploadRepositoryTest, OriginalResolutionSendsTheFileUnchangedWithoutStartingAWorker) {
    const DetectedFile file = photo(u"IMG_0001.JPG"_s);
    // No progress callback at all: the bucket's reports go nowhere.
    syncWait(upload(file), 20s);

    ASSERT_EQ(bucket.puts.size(), 1);
    EXPECT_FALSE(bucket.puts[0].bytes);
    EXPECT_EQ(bucket.puts[0].filePath, file.path);
    EXPECT_EQ(bucket.puts[0].fileName, u"IMG_0001.JPG"_s);
    EXPECT_EQ(script->factoryCalls(), 0);
    ASSERT_EQ(linkForms().size(), 1);
    // Index 1 is section_id in the fixed field order.
    EXPECT_EQ(linkForms()[0][1], std::pair(u"section_id"_s, u"sec-1"_s));
    EXPECT_TRUE(lines().contains(
        u"upload start: \"IMG_0001.JPG\" eventId=evt-1 sectionId=sec-1 maxDimension=null"_s));
    EXPECT_TRUE(
        lines().contains(u"\"IMG_0001.JPG\": resize step done (uploading original file)"_s));
}

TEST_F(UploadRepositoryTest, TheMediaLinkAnswerDecidesTheOutcome) {
    struct Case {
        const char* name;
        test::FakeResponse answer;
        QString outcome;
        // Storage-full cases are checked by exception type. Every other case is checked by its
        // text.
        bool storageFull = false;
    };
    const QString storageFull = u"upload media limitation has been reached"_s;
    // A 2xx answer with data as text, null or missing succeeds. A 403 whose message equals the
    // quota sentence exactly becomes StorageLimitExceededException, but the same sentence with a
    // trailing "." is a plain error. An empty message falls back to "Failed to register upload." A
    // 2xx with numeric data or a list body is "Something went wrong".
    const Case cases[] = {
        {"data text", test::FakeResponse::json(200, {{"data", "media-9"}}), u"<success>"_s},
        {"data null, 201", test::FakeResponse::json(201, {{"data", nullptr}}), u"<success>"_s},
        {"no data", test::FakeResponse::json(200, nlohmann::json::object()), u"<success>"_s},
        {"quota used up", test::FakeResponse::json(403, {{"message", storageFull.toStdString()}}),
         storageFull, true},
        {"quota sentence with more to it",
         test::FakeResponse::json(403, {{"message", storageFull.toStdString() + "."}}),
         u"Exception: upload media limitation has been reached."_s},
        {"500 without a message", test::FakeResponse::json(500, nlohmann::json::object()),
         u"Exception: Request failed"_s},
        {"400 with the service's reason",
         test::FakeResponse::json(400, {{"error_message", "s3_link: no such object"}}),
         u"Exception: s3_link: no such object"_s},
        {"an empty message", test::FakeResponse::json(400, {{"message", ""}}),
         u"Exception: Failed to register upload."_s},
        {"2xx whose data is a number", test::FakeResponse::json(200, {{"data", 42}}),
         u"Exception: Something went wrong. Please try again."_s},
        {"2xx whose body is a list", test::FakeResponse::json(200, nlohmann::json::array()),
         u"Exception: Something went wrong. Please try again."_s},
        {"connection dropped", test::FakeResponse::drop(),
         u"Exception: Unable to reach the server. Check your internet connection."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the upload starts, since the handler copies linkAnswer when the request
        // arrives.
        linkAnswer = c.answer;
        // The line count before this upload lets the test check that each upload logs exactly five
        // lines, even when it fails.
        const qsizetype before = lines().size();
        // Every round reuses a.jpg. photo() rewrites the same file each time.
        Task<void> uploading = upload(photo(u"a.jpg"_s));
        if (c.storageFull) {
            EXPECT_THROW(syncWait(std::move(uploading), 20s), StorageLimitExceededException);
        } else {
            EXPECT_EQ(outcomeOf(std::move(uploading)), c.outcome);
        }
        const QString last = lines().last();
        if (c.outcome == u"<success>"_s) {
            EXPECT_TRUE(last.startsWith(u"upload SUCCESS: \"a.jpg\""_s)) << last.toStdString();
            continue;
        }
        // The outcome is escaped because texts such as "...reached." or "Please try again."
        // contain regex metacharacters.
        EXPECT_TRUE(QRegularExpression(u"^upload FAILED: \"a.jpg\" after \\d+ms \u2014 "_s +
                                       QRegularExpression::escape(c.outcome) + u'$')
                        .match(last)
                        .hasMatch())
            << last.toStdString();
        const auto& entries = log.entries();
        // The failure line is logged at critical level.
        EXPECT_EQ(entries.last().type, QtCriticalMsg);
        EXPECT_EQ(lines().size() - before, 5);
    }
}

TEST_F(UploadRepositoryTest, AFailureBeforeTheLinkSendsNoLink) {
    struct Case {
        const char* name;
        QString fileName;
        std::optional<int> limit;
        QString outcome;
        qsizetype puts;
    };
    // The HEIC file with limit 2400 is refused before any put. fail-put.jpg with no limit is
    // refused by the bucket, and that put is still recorded, so the count is 1.
    const Case cases[] = {
        {"HEIC refused by the resize step", u"IMG_2.HEIC"_s, 2400,
         u"HEIC/HEIF photos aren't supported yet \u2014 please export \"IMG_2.HEIC\" as JPEG "
         "before uploading."_s,
         0},
        {"bucket refuses", u"fail-put.jpg"_s, std::nullopt,
         u"Exception: The bucket refused the object."_s, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts are cleared per case so each count belongs to one case.
        bucket.puts.clear();
        EXPECT_EQ(outcomeOf(upload(photo(c.fileName), c.limit)), c.outcome);
        EXPECT_EQ(bucket.puts.size(), c.puts);
        EXPECT_TRUE(lines().last().endsWith(u"ms \u2014 "_s + c.outcome))
            << lines().last().toStdString();
    }
    // Checked after both cases: neither failure sent a media link.
    EXPECT_TRUE(server.requestsTo(linkPath).isEmpty());

    // A file that vanished before its resize fails with the file system's error.
    DetectedFile gone{.path = dir.filePath(u"gone.jpg"_s), .fileName = u"gone.jpg"_s};
    // Limit 1200 sends the missing file to the resize step. Only the std::exception base is
    // checked, since the error comes from the file system.
    EXPECT_THROW(syncWait(upload(gone, 1200), 20s), std::exception);
    EXPECT_TRUE(lines().last().startsWith(u"upload FAILED: \"gone.jpg\""_s));
}

TEST_F(UploadRepositoryTest, EqualNamesTakeTurnsFromBucketToLinkWhileOtherNamesRunFreely) {
    // Three photos named alike in three folders, and one named otherwise.
    const DetectedFile first = photo(u"IMG_7.jpg"_s, "1", u"a"_s);
    const DetectedFile second = photo(u"IMG_7.jpg"_s, "2", u"b"_s);
    const DetectedFile third = photo(u"IMG_7.jpg"_s, "3", u"c"_s);
    const DetectedFile other = photo(u"other.jpg"_s, "4", u"d"_s);
    std::vector<Task<void>> uploads;
    // All four uploads are created before any is awaited, so they compete for the same name.
    for (const DetectedFile& file : {first, second, third, other})
        uploads.push_back(upload(file));
    for (Task<void>& uploading : uploads)
        syncWait(std::move(uploading), 20s);

    // No two IMG_7.jpg uploads were open in the bucket at the same moment.
    EXPECT_EQ(bucket.overlaps, 0);
    EXPECT_EQ(bucket.mostOpenAtOnce, 2); // IMG_7 and other.jpg at the same time
    // Each same-name upload gets from put to link before the next one's put, in the order they
    // were created.
    const QStringList expectedOrder = {u"put "_s + first.path,  u"link IMG_7.jpg"_s,
                                       u"put "_s + second.path, u"link IMG_7.jpg"_s,
                                       u"put "_s + third.path,  u"link IMG_7.jpg"_s};
    QStringList sameName;
    for (const QString& event : bucket.events) {
        if (event.contains(u"IMG_7"_s))
            sameName << event;
    }
    EXPECT_EQ(sameName, expectedOrder);
    // The second and third IMG_7.jpg uploads each log one wait, so the count is two.
    EXPECT_EQ(
        lines().count(u"\"IMG_7.jpg\": waiting for an upload of the same name to finish\u2026"_s),
        2);
}

TEST_F(UploadRepositoryTest, MediaLinksOfDifferentPhotosGoOneAtATime) {
    // Each link is answered 100 ms after it arrives; links sent side by side would arrive
    // together, links that wait for the previous answer arrive at least that far apart.
    linkAnswer.delay = 100ms;
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> arrivals;
    // This replaces the fixture's handler, so it must still close the name in the bucket, besides
    // recording arrival times.
    server.setHandler([&](const test::RecordedRequest& request) {
        arrivals.push_back(clock.elapsed());
        for (const auto& [name, value] :
             test::multipartFields(request.header("content-type"), request.body)) {
            if (name == u"original_filename"_s)
                bucket.close(value);
        }
        return linkAnswer;
    });
    std::vector<Task<void>> uploads;
    for (int i = 0; i < 4; ++i)
        uploads.push_back(upload(photo(u"photo-%1.jpg"_s.arg(i), "bytes", u"f%1"_s.arg(i))));
    for (Task<void>& uploading : uploads)
        syncWait(std::move(uploading), 20s);

    ASSERT_EQ(arrivals.size(), 4u);
    for (std::size_t i = 1; i < arrivals.size(); ++i)
        EXPECT_GE(arrivals[i] - arrivals[i - 1], 50) << "link " << i;
}

TEST_F(UploadRepositoryTest, AFailedUploadLetsTheNextOfItsNameIn) {
    struct Case {
        const char* name;
        const char* firstFolder;
        test::FakeResponse firstLinkAnswer;
    };
    // In the first case the bucket step fails for the fail-put folder. In the second the put
    // succeeds but the link gets a 500.
    const Case cases[] = {
        {"bucket step failed", "fail-put", test::FakeResponse::json(200, {{"data", "m"}})},
        {"media link refused", "x", test::FakeResponse::json(500, nlohmann::json::object())},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new name each round keeps round one's uploads from holding up round two.
        const QString name = u"same-%1.jpg"_s.arg(++round);
        const DetectedFile first = photo(name, "1", QString::fromLatin1(c.firstFolder));
        const DetectedFile second = photo(name, "2", u"ok"_s);
        linkAnswer = c.firstLinkAnswer;
        Task<void> failing = upload(first);
        Task<void> following = upload(second);
        // The second upload waits for the first, so only one new put appears: 1 in round one, 3 in
        // round two.
        EXPECT_EQ(bucket.puts.size(), round * 2 - 1); // the second waits for the first
        EXPECT_NE(outcomeOf(std::move(failing)), u"<success>"_s);
        // Switched only after the first upload has failed, so the second upload's link succeeds.
        linkAnswer = test::FakeResponse::json(200, {{"data", "m"}});
        EXPECT_EQ(outcomeOf(std::move(following)), u"<success>"_s);
        EXPECT_EQ(bucket.puts.last().filePath, second.path);
    }
    // Counted across both rounds: a failed upload never overlapped the next one of its name.
    EXPECT_EQ(bucket.overlaps, 0);
}

// With a store, the upload itself writes "success" into the album's record as soon as the link
// is in, so a crash right after the gateway's answer has the least chance to find it unwritten;
// a refused link writes nothing. The bucket learns which file of which tab the bytes stand for.
TEST(UploadRepositoryStoreTest, TheLinkedPhotoIsRecordedByTheUploadItselfWithItsSource) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(u"Documents"_s);
    // The Documents folder is created first, then the database is opened with paths inside the
    // temporary directory.
    AppDatabase database(AppPaths{
        .documents = dir.filePath(u"Documents"_s), .temp = dir.path(), .data = dir.path()});
    test::FakeHttpServer server;
    HttpClient client;
    ApiService api{client};
    std::shared_ptr<test::FakeImageScript> script = test::FakeImageScript::create();
    ImageProcessor processor{script->factory(), 1};
    test::RecordingBucket bucket;
    // Passing &database is what makes the upload write the record's status itself.
    UploadRepository repository{bucket, api,
                                ApiConstants(server.baseUrl(), QUrl(u"http://relay/callback"_s)),
                                processor, &database};

    const auto statusOf = [&database](const QString& path) {
        const auto records = syncWait(
            database.albumUploadRecordDao().getRecordsByTabAndEvent(u"tab-1"_s, u"evt-1"_s), 20s);
        for (const AlbumUploadRecord& record : records)
            if (record.filePath == path)
                return record.status;
        return u"<none>"_s;
    };
    // A 200 link turns the record to "success". A 500 leaves the pending record as it was.
    for (const auto& [answer, expected] :
         {std::pair{test::FakeResponse::json(200, {{"data", "m"}}), u"success"_s},
          std::pair{test::FakeResponse::json(500, {{"message", "no"}}), u"pending"_s}}) {
        SCOPED_TRACE(expected.toStdString());
        // No handler is set here, so every request gets this answer and nothing closes names in
        // the bucket.
        server.respondWith(answer);
        // Each round's file is named after its expected status, so the two records cannot collide.
        const QString path = dir.filePath(expected + u".jpg"_s);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("pixels");
        file.close();
        // The pending record must exist before the upload, because the upload updates it rather
        // than creating it.
        syncWait(database.albumUploadRecordDao().ensurePending(
                     {.filePath = path, .tabId = u"tab-1"_s, .eventTarget = u"evt-1"_s}),
                 20s);
        // The 500 round throws. The failure is ignored here because the status check below decides
        // the case.
        try {
            syncWait(repository.upload(DetectedFile{.path = path, .fileName = expected + u".jpg"_s},
                                       u"evt-1"_s, std::nullopt, {}, u""_s, u"tab-1"_s),
                     20s);
        } catch (...) {
        }
        EXPECT_EQ(statusOf(path), expected);
        // The put happens before the link, so a source is recorded even in the refused round.
        ASSERT_TRUE(bucket.puts.back().source.has_value());
        const UploadSource& source = *bucket.puts.back().source;
        EXPECT_EQ(source.tabId, u"tab-1"_s);
        EXPECT_EQ(source.path, path);
        // Six is the byte length of "pixels".
        EXPECT_EQ(source.size, 6);
        // modifiedAt is the file's last-modified time in milliseconds since the epoch.
        EXPECT_EQ(source.modifiedAt, QFileInfo(path).lastModified().toMSecsSinceEpoch());
    }
}

} // namespace
} // namespace zorvek
