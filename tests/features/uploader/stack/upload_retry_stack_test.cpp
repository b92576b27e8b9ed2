// One photo's upload on the local stack while the S3 front or the stand-in misbehaves: passing
// S3 failures are tried again inside the bucket step, each part on its own, and the media link is
// sent exactly once whatever becomes of its connection.
#include "core/async/sync_wait.h"
#include "core/imaging/image_work.h"
#include "core/s3/s3_client.h"
#include "features/uploader/data/image_processor.h"
#include "features/uploader/data/s3_upload_service.h"
#include "features/uploader/data/upload_repository.h"
#include "s3_front_admin.h"
#include "stack_s3_settings.h"
#include "support/log_lines.h"
#include "support/qt_printers.h"
#include "support/stack_session.h"
#include "support/standin_admin.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using nlohmann::json;

// The seeded album every case uploads into.
const QString harbourRun = u"evt-demo-harbour-run"_s;
const QString mediaLink = u"/api/v3/media/link"_s;
const QString unreachable =
    u"Exception: Unable to reach the server. Check your internet connection."_s;

struct RetryCase {
    const char* name;
    qsizetype size;
    json s3Fault;      // on the S3 front, scoped to the photo's key; null: none
    json standinFault; // on the media link; null: none
    QString failure;   // the start of the photo's error; empty: it is uploaded
    QStringList operations;
    QList<int> statuses; // of those operations, in order
    int registrations;
    std::optional<int> linkHits; // link requests the stand-in's fault caught
};

class UploadRetryStackTest : public ::testing::Test {
protected:
    // The reader is a second S3 client configured as the upload service configures its own, used
    // only to read stored objects back.
    void SetUp() override {
        QString error;
        session = test::StackSession::open(&error);
        ASSERT_TRUE(session) << error.toStdString();
        ASSERT_TRUE(session->signInDemo());
        standin = std::make_unique<test::StandinAdmin>(session->stack);
        front = std::make_unique<test::S3FrontAdmin>(session->stack);
        constants = std::make_unique<ApiConstants>(session->settings.service.gatewayBaseUrl,
                                                   session->settings.service.relayUrl);
        bucket = std::make_unique<S3UploadService>(test::stackS3Settings(session->stack));
        reader = std::make_unique<S3Client>(test::stackClientConfig(session->stack));
        processor = std::make_unique<ImageProcessor>(createImageWork);
        repository = std::make_unique<UploadRepository>(*bucket, session->graph->api, *constants,
                                                        *processor);
        // Every key of this run starts with temp/prod/ plus this prefix, so TearDown can clear all
        // of the run's S3 faults in one call.
        namePrefix = u"retry-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces).left(12);
    }
    // Clears, by prefix, any S3 fault still active, such as the unlimited SlowDown, so none can
    // reach a later run.
    void TearDown() override {
        if (front)
            front->clearFaults(u"temp/prod/"_s + namePrefix);
    }

    // A "photo" of random bytes: with no size limit it is sent exactly as it is.
    DetectedFile photoOf(const QString& name, qsizetype size) {
        QByteArray content(size, Qt::Uninitialized);
        // Seeding with the size makes the content depend only on the size, so a rerun of a case
        // sends the same bytes.
        QRandomGenerator generator(static_cast<quint32>(size));
        for (qsizetype i = 0; i < size; ++i)
            content[i] = static_cast<char>(generator.bounded(256));
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return DetectedFile{.path = path, .fileName = name};
    }

    // Counts every match rather than stopping at the first, so a link sent twice shows up as 2.
    int registrationsOf(const QString& fileName) {
        int count = 0;
        const json media =
            standin->call("GET", u"/media?uid=%1&eventId=%2"_s.arg(session->demoUid(), harbourRun));
        for (const json& medium : media)
            count += medium.value("originalFilename", std::string()) == fileName.toStdString();
        return count;
    }

    // Returns -1 when no fault with that id is listed, or when it has no hits field.
    int hitsOf(int faultId) {
        for (const json& fault : standin->call("GET", u"/faults"_s))
            if (fault.value("id", 0) == faultId)
                return fault.value("hits", -1);
        return -1;
    }

    std::unique_ptr<test::StackSession> session;
    std::unique_ptr<test::StandinAdmin> standin;
    std::unique_ptr<test::S3FrontAdmin> front;
    std::unique_ptr<ApiConstants> constants;
    std::unique_ptr<S3UploadService> bucket;
    std::unique_ptr<S3Client> reader;
    std::unique_ptr<ImageProcessor> processor;
    std::unique_ptr<UploadRepository> repository;
    QTemporaryDir dir;
    QString namePrefix;
    // Captures the upload service's log lines so the test can count its retry messages.
    test::LogLines log{u"S3UploadService"_s};
};

TEST_F(UploadRetryStackTest, PassingFailuresAreRetriedInTheBucketAndTheLinkNeverIsSentTwice) {
    constexpr qsizetype small = 200'000;
    // Just over one part: a first part of partSize bytes and a second of 300,000.
    constexpr qsizetype twoParts = S3UploadService::partSize + 300'000;
    const json slowDown = {{"kind", "error"},
                           {"operation", "PutObject"},
                           {"status", 503},
                           {"code", "SlowDown"},
                           {"message", "Please reduce your request rate."}};
    json slowDownOnce = slowDown;
    slowDownOnce["times"] = 1;
    // No status is given here; the case below expects the front to answer this injected failure
    // with 500.
    const json failedSecondPart = {
        {"kind", "error"}, {"operation", "UploadPart"}, {"partNumber", 2}, {"times", 1}};
    const QString slowDownText =
        u"Exception: S3 PutObject failed: SlowDown (503): Please reduce your request rate."_s;

    // The SlowDown fault without `times` fires on every attempt; the three 503s and the S3 error
    // show the bucket step giving up after its third try.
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
    // Each case gets its own numbered name and key, so operations, requests and faults never mix
    // between cases.
    int number = 0;
    for (const RetryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = namePrefix + u"-%1.jpg"_s.arg(++number);
        const QString key = u"temp/prod/"_s + name;
        const DetectedFile photo = photoOf(name, c.size);
        if (!c.s3Fault.is_null()) {
            json fault = c.s3Fault;
            fault["key"] = key.toStdString();
            front->addFault(fault);
        }
        // Declared inside the loop, so each case's link fault object lives only for that
        // iteration.
        std::optional<test::ScopedFault> linkFault;
        if (!c.standinFault.is_null()) {
            json fault = c.standinFault;
            fault["path"] = mediaLink.toStdString();
            linkFault.emplace(*standin, fault);
        }

        QList<double> progress;
        QString failure;
        try {
            // With no size limit the random bytes go up unchanged, so they can be compared with
            // the stored object. The 120 s allow for retries and two parts.
            syncWait(repository->upload(
                         photo, harbourRun, std::nullopt, [&progress](double f) { progress << f; },
                         QString(), u"tab-retry"_s),
                     120s);
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        if (c.failure.isEmpty())
            EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        else
            EXPECT_TRUE(failure.startsWith(c.failure)) << failure.toStdString();

        EXPECT_EQ(front->operations(key), c.operations);
        QList<int> statuses;
        for (const json& entry : front->requests(key))
            statuses << (entry.at("status").is_number() ? entry.at("status").get<int>() : 0);
        EXPECT_EQ(statuses, c.statuses);
        // The object is read back only when something was stored, so a refused upload is not
        // fetched.
        if (c.operations.contains(u"CompleteMultipartUpload"_s) || c.statuses.contains(200)) {
            QFile original(photo.path);
            ASSERT_TRUE(original.open(QIODevice::ReadOnly));
            EXPECT_TRUE(syncWait(reader->getObject(key), 60s) == original.readAll());
        }
        // Progress only moves forward: a retried part never takes it back.
        EXPECT_TRUE(std::is_sorted(progress.cbegin(), progress.cend()));
        // Even with part 2 sent twice, there are exactly two reports: partSize/twoParts after part
        // 1, then 1.0.
        if (c.size == twoParts) {
            EXPECT_EQ(progress, (QList<double>{double(S3UploadService::partSize) / twoParts, 1.0}));
        }
        EXPECT_EQ(registrationsOf(name), c.registrations);
        // Only the link cases set linkHits, so `linkFault` is engaged whenever this runs.
        if (c.linkHits) {
            EXPECT_EQ(hitsOf(linkFault->id()), *c.linkHits);
        }
        // Each 500 or 503 is followed by a retry line, except the final failure of an upload that
        // gave up. For example, three SlowDowns give 3 - 1 = 2 lines, one SlowDown gives 1, and
        // the link cases give 0.
        const qsizetype retries = c.statuses.count(500) + c.statuses.count(503);
        EXPECT_EQ(log.startingWith(u"retrying "_s).filter(key).size(),
                  c.failure.startsWith(u"Exception: S3"_s) ? retries - 1 : retries);
    }
}

} // namespace
} // namespace zorvek
