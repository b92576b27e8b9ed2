// One photo's upload and an album's settings against the running local stack, signed in as the
// demo account: the real bucket client and the media link as the stand-in registers it, the full
// storage refusal, retries under injected faults, and the settings of seeded and of freshly made
// albums.
#include "core/async/sync_wait.h"
#include "core/imaging/image_work.h"
#include "core/s3/s3_client.h"
#include "core/utils/general_error.h"
#include "features/uploader/data/event_settings_repository.h"
#include "features/uploader/data/image_processor.h"
#include "features/uploader/data/s3_upload_service.h"
#include "features/uploader/data/storage_limit_exceeded_exception.h"
#include "features/uploader/data/upload_repository.h"
#include "stack_s3_settings.h"
#include "support/log_lines.h"
#include "support/qt_printers.h"
#include "support/s3_front_admin.h"
#include "support/stack_session.h"
#include "support/standin_admin.h"

#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using nlohmann::json;

// The seeded album the tests upload into; its seeded size limit is checked below.
const QString harbourRunAlbum = u"evt-demo-harbour-run"_s;

class UploadStackTest : public ::testing::Test {
protected:
    // The quota is saved last, once the admin exists; TearDown restores it only if it was read as
    // an object.
    void SetUp() override {
        QString error;
        session = test::StackSession::open(&error);
        ASSERT_TRUE(session) << error.toStdString();
        ASSERT_TRUE(session->signInDemo())
            << session->graph->controller->state().error()->message.toStdString();
        admin = std::make_unique<test::StandinAdmin>(session->stack);
        constants = std::make_unique<ApiConstants>(session->settings.service.gatewayBaseUrl,
                                                   session->settings.service.relayUrl);
        bucket = std::make_unique<S3UploadService>(test::stackS3Settings(session->stack));
        reader = std::make_unique<S3Client>(test::stackClientConfig(session->stack));
        processor = std::make_unique<ImageProcessor>(createImageWork);
        repository = std::make_unique<UploadRepository>(*bucket, session->graph->api, *constants,
                                                        *processor);
        albumSettings = std::make_unique<EventSettingsRepository>(session->graph->api, *constants);
        quota = quotaOfDemo();
        ASSERT_TRUE(quota.is_object());
    }

    // Runs even when SetUp stopped early, hence the checks on `admin` and `quota`.
    void TearDown() override {
        // Leave the demo account's storage as it was for whoever runs next.
        if (admin && quota.is_object())
            admin->call("PUT", u"/accounts/%1/quota"_s.arg(session->demoUid()), quota);
    }

    json quotaOfDemo() {
        // Held in a variable: a range-for over a member of a temporary reads freed memory.
        const json state = admin->state();
        for (const json& account : state.at("accounts")) {
            if (account.value("uid", std::string()) == session->demoUid().toStdString())
                return account.at("quota");
        }
        return nullptr;
    }

    // A JPEG photo of `width` x `height` under a name no earlier run used.
    DetectedFile jpeg(int width, int height) {
        // A fresh UUID fragment makes both the file name and the bucket key unique to this call.
        const QString name = u"stack-upload-%1.jpg"_s.arg(
            QUuid::createUuid().toString(QUuid::WithoutBraces).left(12));
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "JPEG", 90));
        return DetectedFile{.path = path, .fileName = name};
    }

    // Fixes the album and the tab id, so each test chooses only the photo, its size limit, its
    // section and an optional progress callback.
    Task<void> upload(const DetectedFile& photo, std::optional<int> limit, const QString& sectionId,
                      UploadProgress progress = {}) {
        return repository->upload(photo, harbourRunAlbum, limit, std::move(progress), sectionId,
                                  u"tab-stack"_s);
    }

    // Reads the object under temp/prod/ plus the file name, which is the key the upload writes to.
    QByteArray stored(const DetectedFile& photo) {
        return syncWait(reader->getObject(u"temp/prod/"_s + photo.fileName), 60s);
    }

    // The media the stand-in registered for the demo account in `album` under `fileName`.
    json registrations(const QString& fileName, const QString& album = harbourRunAlbum) {
        const json media = admin->mediaOf(session->demoUid(), album);
        json matching = json::array();
        for (const json& medium : media) {
            if (medium.value("originalFilename", std::string()) == fileName.toStdString())
                matching.push_back(medium);
        }
        return matching;
    }
    // The first of them, or null.
    json registered(const QString& fileName, const QString& album = harbourRunAlbum) {
        const json matching = registrations(fileName, album);
        return matching.empty() ? json(nullptr) : matching.front();
    }

    // A "photo" of `size` random bytes: with no size limit it is sent exactly as it is.
    DetectedFile randomPhoto(qsizetype size) {
        // The JPEG is made only for its unique name and path. Its content is then overwritten with
        // random bytes, so the file is no longer an image.
        DetectedFile photo = jpeg(10, 10);
        QByteArray content(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            content[i] = static_cast<char>(QRandomGenerator::global()->bounded(256));
        QFile file(photo.path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return photo;
    }

    std::unique_ptr<test::StackSession> session;
    std::unique_ptr<test::StandinAdmin> admin;
    std::unique_ptr<ApiConstants> constants;
    std::unique_ptr<S3UploadService> bucket;
    std::unique_ptr<S3Client> reader;
    std::unique_ptr<ImageProcessor> processor;
    std::unique_ptr<UploadRepository> repository;
    std::unique_ptr<EventSettingsRepository> albumSettings;
    QTemporaryDir dir;
    json quota;
};

// With a limit of 640 the 1000x800 photo is scaled by 0.64 to 640x512, keeping its proportions.
// The stored bytes are decoded to check that size.
TEST_F(UploadStackTest, ThePhotoIsStoredResizedAndRegisteredWithTheSixFields) {
    const DetectedFile photo = jpeg(1000, 800);
    syncWait(upload(photo, 640, u"sec-demo-harbour-run-s1"_s), 60s);

    const QByteArray bytes = stored(photo);
    const QImage image = QImage::fromData(bytes, "JPEG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(640, 512));

    const json medium = registered(photo.fileName);
    ASSERT_TRUE(medium.is_object()) << "no media registered for " << photo.fileName.toStdString();
    EXPECT_EQ(medium["eventId"], harbourRunAlbum.toStdString());
    EXPECT_EQ(medium["sectionId"], "sec-demo-harbour-run-s1");
    // The registered link has a leading slash, unlike the bucket key that `stored` reads.
    EXPECT_EQ(medium["s3Link"], (u"/temp/prod/"_s + photo.fileName).toStdString());
    EXPECT_EQ(medium["source"], "desktop_windows");
    EXPECT_EQ(medium["bucket"], "zorvek-upload-temp");
    // The registered size is that of the resized bytes in the bucket, not of the original file.
    EXPECT_EQ(medium["sizeBytes"], bytes.size());
}

TEST_F(UploadStackTest, WithoutASectionTheOriginalFileIsRegisteredWithAnEmptySection) {
    const DetectedFile photo = jpeg(300, 200);
    // No limit and an empty section: the file must arrive byte for byte as it is on disk.
    syncWait(upload(photo, std::nullopt, QString()), 60s);

    QFile original(photo.path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stored(photo) == original.readAll());
    const json medium = registered(photo.fileName);
    ASSERT_TRUE(medium.is_object());
    EXPECT_EQ(medium["sectionId"], "");
}

TEST_F(UploadStackTest, ALargeOriginalGoesUpInPartsAndIsRegisteredWhole) {
    // Not an image at all: with no limit it is sent as it is, in two parts.
    const qsizetype size = S3UploadService::partSize + 4096;
    const DetectedFile photo = randomPhoto(size);
    QFile file(photo.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();

    QList<double> progress;
    syncWait(upload(photo, std::nullopt, u"sec-demo-harbour-run-s2"_s,
                    [&progress](double fraction) { progress << fraction; }),
             120s);
    EXPECT_EQ(progress.size(), 2);
    // The last report is exactly 1.0 once both parts are in.
    EXPECT_EQ(progress.last(), 1.0);
    EXPECT_TRUE(stored(photo) == content);
    const json medium = registered(photo.fileName);
    ASSERT_TRUE(medium.is_object());
    // Registered as a single medium with the full size, not one per part.
    EXPECT_EQ(medium["sizeBytes"], size);
    EXPECT_EQ(medium["sectionId"], "sec-demo-harbour-run-s2");
}

TEST_F(UploadStackTest, AFullStorageAllowanceFailsThePhotoWithStorageLimitExceeded) {
    const json used = quota.at("usedBytes");
    // A limit equal to the usage leaves no room for even a 200x200 photo.
    admin->call("PUT", u"/accounts/%1/quota"_s.arg(session->demoUid()),
                {{"limitBytes", used}, {"usedBytes", used}});
    const DetectedFile photo = jpeg(200, 200);
    EXPECT_THROW(syncWait(upload(photo, std::nullopt, QString()), 60s),
                 StorageLimitExceededException);
    // Nothing may be registered for a refused photo.
    EXPECT_TRUE(registered(photo.fileName).is_null());

    // An unknown section is the gateway's refusal, carried as a general error.
    admin->call("PUT", u"/accounts/%1/quota"_s.arg(session->demoUid()), quota);
    // ADD_FAILURE fires only if the upload returns normally; any other exception type escapes the
    // catch and fails the test as well.
    try {
        syncWait(upload(jpeg(200, 200), std::nullopt, u"sec-nowhere"_s), 60s);
        ADD_FAILURE() << "an unknown section was accepted";
    } catch (const GeneralError& e) {
        EXPECT_STREQ(e.what(), "Exception: Section not found");
    }
}

TEST_F(UploadStackTest, AlbumSettingsGiveTheSeededLimitsAndRefuseAMalformedDocument) {
    struct Case {
        QString album;
        std::optional<int> limit;
    };
    // Each seeded album with the largest dimension its settings give.
    const Case seeded[] = {{u"evt-demo-wedding-lena-marco"_s, 3600},
                           {harbourRunAlbum, 2400},
                           {u"evt-demo-spring-portraits"_s, 1200}};
    for (const Case& c : seeded) {
        const ApiResponse<EventDetail> answer =
            syncWait(albumSettings->getEventDetail(c.album), 30s);
        ASSERT_TRUE(answer.isSuccess()) << answer.toString().toStdString();
        EXPECT_EQ(answer.data->maxDimension(), c.limit) << c.album.toStdString();
    }

    // A fresh album of our own, so that the seeded ones stay as they are.
    const ApiResponse<QString> created =
        syncWait(session->graph->albums.createEvent(
                     u"Upload stack test "_s + QUuid::createUuid().toString(QUuid::WithoutBraces)),
                 30s);
    ASSERT_TRUE(created.isSuccess()) << created.toString().toStdString();
    const QString album = *created.data;
    // Settings holding only `uploadResolution: original` give a default EventDetail.
    admin->call("PUT", u"/events/%1/settings"_s.arg(album), {{"uploadResolution", "original"}});
    EXPECT_EQ(syncWait(albumSettings->getEventDetail(album), 30s).data,
              std::optional(EventDetail{}));
    // This nested document under `data` is refused with a client error instead of being read as a
    // size setting.
    admin->call("PUT", u"/events/%1/settings"_s.arg(album),
                {{"data", {{"upload_resolution", {{"large", {{"selected", true}}}}}}}});
    EXPECT_EQ(syncWait(albumSettings->getEventDetail(album), 30s),
              ApiResponse<EventDetail>::clientError());

    // An unknown album is not an empty detail: the gateway's 404 and its message come back as they
    // are.
    const ApiResponse<EventDetail> unknown =
        syncWait(albumSettings->getEventDetail(u"evt-nowhere"_s), 30s);
    EXPECT_EQ(unknown.code, 404);
    EXPECT_EQ(unknown.errorMessage, u"Event not found"_s);
}

struct RetryCase {
    const char* name;
    qsizetype size;
    json s3Fault;      // on the S3 front, for the photo's key; null: none
    json standinFault; // on the media link; null: none
    QString failure;   // the start of the photo's error; empty: it is uploaded
    QStringList operations;
    QList<int> statuses; // the S3 front's answers to those operations, in order
    int registrations;
    std::optional<int> linkHits; // link requests the stand-in's fault caught
};

// Passing S3 failures are tried again inside the bucket step, each part on its own, while the
// media link is sent exactly once whatever becomes of its connection.
TEST_F(UploadStackTest, PassingFailuresAreRetriedInTheBucketAndTheLinkNeverIsSentTwice) {
    // A small photo goes up in one PutObject; twoParts needs a multipart upload of two parts.
    constexpr qsizetype small = 200'000;
    constexpr qsizetype twoParts = S3UploadService::partSize + 300'000;
    const json slowDown = {{"kind", "error"},
                           {"operation", "PutObject"},
                           {"status", 503},
                           {"code", "SlowDown"},
                           {"message", "Please reduce your request rate."}};
    // `times` 1 makes the SlowDown fire once; without it every PutObject on the key fails.
    json slowDownOnce = slowDown;
    slowDownOnce["times"] = 1;
    const json failedSecondPart = {
        {"kind", "error"}, {"operation", "UploadPart"}, {"partNumber", 2}, {"times", 1}};
    const QString slowDownText =
        u"Exception: S3 PutObject failed: SlowDown (503): Please reduce your request rate."_s;
    const QString unreachable =
        u"Exception: Unable to reach the server. Check your internet connection."_s;

    // Three SlowDowns exhaust the bucket step's attempts. A single 500 on part 2 resends only that
    // part.
    const RetryCase cases[] = {
        {"one SlowDown, then stored",
         small,
         slowDownOnce,
         nullptr,
         QString(),
         {u"PutObject"_s, u"PutObject"_s},
         {503, 200},
         1,
         std::nullopt},
        {"three SlowDowns in a row",
         small,
         slowDown,
         nullptr,
         slowDownText,
         {u"PutObject"_s, u"PutObject"_s, u"PutObject"_s},
         {503, 503, 503},
         0,
         std::nullopt},
        {"a 500 on part 2",
         twoParts,
         failedSecondPart,
         nullptr,
         QString(),
         {u"CreateMultipartUpload"_s, u"UploadPart 1"_s, u"UploadPart 2"_s, u"UploadPart 2"_s,
          u"CompleteMultipartUpload"_s},
         {200, 200, 500, 200, 200},
         1,
         std::nullopt},
        {"the link dropped before it is handled",
         small,
         nullptr,
         {{"method", "POST"}, {"kind", "drop"}},
         unreachable,
         {u"PutObject"_s},
         {200},
         0,
         1},
        {"the link handled, then dropped",
         small,
         nullptr,
         {{"method", "POST"}, {"kind", "drop_after_handling"}},
         unreachable,
         {u"PutObject"_s},
         {200},
         1,
         1},
    };
    // Created once for all cases. The log captures every case's lines, and each count is narrowed
    // to the current key.
    test::S3FrontAdmin front(session->stack);
    const test::LogLines log(u"S3UploadService"_s);
    for (const RetryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The random-byte photo keeps its unique name, so each case has its own key.
        const DetectedFile photo = randomPhoto(c.size);
        const QString key = u"temp/prod/"_s + photo.fileName;
        if (!c.s3Fault.is_null()) {
            json fault = c.s3Fault;
            fault["key"] = key.toStdString();
            front.addFault(fault);
        }
        std::optional<test::ScopedFault> linkFault;
        if (!c.standinFault.is_null()) {
            json fault = c.standinFault;
            // Scoped to the media link route, so only that request is dropped.
            fault["path"] = "/api/v3/media/link";
            linkFault.emplace(*admin, fault);
        }

        QList<double> progress;
        QString failure;
        try {
            syncWait(upload(photo, std::nullopt, QString(),
                            [&progress](double fraction) { progress << fraction; }),
                     120s);
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        // Cleared right after the upload, so a fault still active, such as the unlimited SlowDown,
        // cannot touch a later case.
        front.clearFaults(key);
        EXPECT_TRUE(c.failure.isEmpty() ? failure.isEmpty() : failure.startsWith(c.failure))
            << failure.toStdString();

        EXPECT_EQ(front.operations(key), c.operations);
        QList<int> statuses;
        for (const json& entry : front.requests(key))
            statuses << (entry.at("status").is_number() ? entry.at("status").get<int>() : 0);
        EXPECT_EQ(statuses, c.statuses);
        // A 200 anywhere means the object was stored, so it must match the file on disk.
        if (c.statuses.contains(200)) {
            QFile original(photo.path);
            ASSERT_TRUE(original.open(QIODevice::ReadOnly));
            EXPECT_TRUE(stored(photo) == original.readAll());
        }
        // Progress only moves forward: a part sent again never takes it back.
        EXPECT_TRUE(std::is_sorted(progress.cbegin(), progress.cend()));
        if (c.size == twoParts) {
            EXPECT_EQ(progress, (QList<double>{double(S3UploadService::partSize) / twoParts, 1.0}));
        }
        EXPECT_EQ(registrations(photo.fileName).size(), static_cast<std::size_t>(c.registrations));
        if (c.linkHits) {
            const json faults = admin->call("GET", u"/faults"_s);
            ASSERT_EQ(faults.size(), 1u);
            EXPECT_EQ(faults[0].value("hits", 0), *c.linkHits);
        }
        // One line per retry: every failed attempt but a last one.
        const qsizetype failed = c.statuses.count(500) + c.statuses.count(503);
        // Uses the error actually thrown, not the expected one, to decide whether the last failure
        // was a final one without a retry line. For example, three 503s then give 2.
        EXPECT_EQ(log.startingWith(u"retrying "_s).filter(key).size(),
                  failure.startsWith(u"Exception: S3"_s) ? failed - 1 : failed);
    }
}

} // namespace
} // namespace zorvek
