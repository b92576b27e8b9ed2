// A tab's upload queue end to end on the running local stack, signed in as the demo account:
// photos go through the real upload of one photo (resize, bucket, media link) and their outcomes
// land in a real store; a full storage allowance stops the queue until the user retries.
#include "core/async/sync_wait.h"
#include "core/imaging/image_work.h"
#include "core/local/album_upload_record_dao.h"
#include "core/local/app_database.h"
#include "core/local/record_status.h"
#include "core/local/tab_dao.h"
#include "core/platform/app_paths.h"
#include "features/uploader/controller/upload_slot_coordinator.h"
#include "features/uploader/controller/uploader_controller.h"
#include "features/uploader/data/event_settings_repository.h"
#include "features/uploader/data/image_processor.h"
#include "features/uploader/data/s3_upload_service.h"
#include "features/uploader/data/upload_repository.h"
#include "features/uploader/stack/stack_s3_settings.h"
#include "support/stack_session.h"
#include "support/standin_admin.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using nlohmann::json;

const QString harbourRun = u"evt-demo-harbour-run"_s;
const QString harbourSection = u"sec-demo-harbour-run-s1"_s;
const QString queueTabId = u"tab-queue-stack"_s;

class UploadQueueStackTest : public ::testing::Test {
protected:
    // SetUp runs in dependency order: the session must be open and signed in before the admin can
    // look up the demo account's quota. That quota is saved before any test changes it. A failed
    // ASSERT here only leaves SetUp early and TearDown still runs, which is why TearDown checks
    // each member before using it.
    void SetUp() override {
        QString error;
        session = test::StackSession::open(&error);
        ASSERT_TRUE(session) << error.toStdString();
        ASSERT_TRUE(session->signInDemo())
            << session->graph->controller->state().error()->message.toStdString();
        admin = std::make_unique<test::StandinAdmin>(session->stack);
        // The allowance as it stood before the test. TearDown puts this value back, and the
        // storage-full step restores it before retrying.
        quota = quotaOfDemo();
        ASSERT_TRUE(quota.is_object());

        bucket = std::make_unique<S3UploadService>(test::stackS3Settings(session->stack));
        processor = std::make_unique<ImageProcessor>(createImageWork);
        const ApiConstants constants(session->settings.service.gatewayBaseUrl,
                                     session->settings.service.relayUrl);
        // The repository holds references to the bucket, the API, the constants and the processor.
        // The first two are declared before it among the members, so they are destroyed after it.
        repository =
            std::make_unique<UploadRepository>(*bucket, session->graph->api, constants, *processor);
        albumSettings = std::make_unique<EventSettingsRepository>(session->graph->api, constants);

        // The documents folder is created before the AppDatabase is given that path; every path
        // lives inside the temporary directory.
        QDir().mkpath(dir.filePath(u"Documents"_s));
        database = std::make_unique<AppDatabase>(AppPaths{
            .documents = dir.filePath(u"Documents"_s), .temp = dir.path(), .data = dir.path()});
        // The tab ties the queue to the demo account, the harbour-run album and its first section.
        // These are the values later checked on the registered media.
        TabsCompanion tab{.tabId = queueTabId,
                          .accountId = session->demoUid(),
                          .eventTarget = harbourRun,
                          .sectionId = harbourSection,
                          .createdAt = qint64{1}};
        // Blocks for up to 30 s so the tab row exists before a controller for that tab is built.
        syncWait(database->tabDao().insertTab(std::move(tab)), 30s);
        // The controller shares the fixture's coordinator, so TearDown can see through it when
        // every slot has been given back.
        queue = std::make_unique<UploaderController>(queueTabId, coordinator, *repository,
                                                     *albumSettings, *database);
    }

    // The queue is disposed and drained before the database closes. Otherwise an upload still
    // finishing could write its outcome to a closed store.
    void TearDown() override {
        if (queue) {
            queue->dispose();
            // Every upload ends by giving its slot back: then nothing runs on the store.
            EXPECT_TRUE(QTest::qWaitFor([&] { return coordinator.activeTotal() == 0; }, 60000));
            queue.reset();
        }
        if (database)
            syncWait(database->close(), 30s);
        // Leave the demo account's storage as it was for whoever runs next.
        if (admin && quota.is_object())
            setQuota(quota);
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
    // Replaces the demo account's quota wholesale with the given JSON. Both the storage-full step
    // and TearDown go through it.
    void setQuota(const json& value) {
        admin->call("PUT", u"/accounts/%1/quota"_s.arg(session->demoUid()), value);
    }

    // A JPEG photo under a name no earlier run used, with its "pending" row for the album.
    DetectedFile photo(int width, int height) {
        // Twelve characters of a fresh UUID keep the name, and so the bucket key and the media
        // filename, distinct from earlier runs.
        const QString name = u"queue-stack-%1.jpg"_s.arg(
            QUuid::createUuid().toString(QUuid::WithoutBraces).left(12));
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(200, 120, 40));
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "JPEG", 90));
        // The pending row is written and awaited before the photo is enqueued, so `record` can
        // find it and watch its status change.
        syncWait(database->albumUploadRecordDao().ensurePending(
                     {.filePath = path, .tabId = queueTabId, .eventTarget = harbourRun}),
                 30s);
        return DetectedFile{.path = path, .fileName = name};
    }

    // Scans every record of this tab and album for the photo's path. It yields nullopt while no
    // row matches.
    std::optional<AlbumUploadRecord> record(const DetectedFile& file) {
        for (AlbumUploadRecord& row : syncWait(
                 database->albumUploadRecordDao().getRecordsByTabAndEvent(queueTabId, harbourRun),
                 30s))
            if (row.filePath == file.path)
                return row;
        return std::nullopt;
    }

    json registered(const QString& fileName) {
        const json media =
            admin->call("GET", u"/media?uid=%1&eventId=%2"_s.arg(session->demoUid(), harbourRun));
        for (const json& medium : media) {
            if (medium.value("originalFilename", std::string()) == fileName.toStdString())
                return medium;
        }
        return nullptr;
    }

    // This is also true for an empty task list, so it is only waited on after photos have been
    // enqueued.
    bool allTasks(UploadStatus status) const {
        for (const UploadTask& task : queue->state().tasks)
            if (task.status != status)
                return false;
        return true;
    }

    std::unique_ptr<test::StackSession> session;
    std::unique_ptr<test::StandinAdmin> admin;
    json quota;
    std::unique_ptr<S3UploadService> bucket;
    std::unique_ptr<ImageProcessor> processor;
    std::unique_ptr<UploadRepository> repository;
    std::unique_ptr<EventSettingsRepository> albumSettings;
    // The temporary directory is declared before the database, so the files the database uses
    // outlive it.
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> database;
    // The coordinator is declared before the controller, so it is destroyed after the controller
    // that takes slots from it.
    UploadSlotCoordinator coordinator;
    std::unique_ptr<UploaderController> queue;
};

TEST_F(UploadQueueStackTest, PhotosAreRegisteredAndRecordedUntilTheStorageIsFull) {
    // Three sizes, from a large 3000x2000 photo to small ones, all meant to end in success.
    const QList<DetectedFile> first = {photo(3000, 2000), photo(400, 300), photo(800, 600)};
    for (const DetectedFile& file : first)
        queue->enqueue(file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return allTasks(UploadStatus::done); }, 60000));
    for (const DetectedFile& file : first) {
        const auto stored = record(file);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->status, RecordStatus::success);
        EXPECT_TRUE(stored->uploadedAt);
        const json medium = registered(file.fileName);
        ASSERT_TRUE(medium.is_object()) << file.fileName.toStdString();
        EXPECT_EQ(medium["sectionId"], harbourSection.toStdString());
    }

    // Setting the limit equal to the bytes already used leaves no room, so the next photo is
    // refused.
    const json used = quotaOfDemo().at("usedBytes");
    setQuota({{"limitBytes", used}, {"usedBytes", used}});
    const DetectedFile refused = photo(300, 200);
    queue->enqueue(refused);
    // The refusal sets the queue's storageFull flag, and the last task shows the gateway's
    // message.
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue->state().storageFull; }, 60000));
    EXPECT_EQ(queue->state().tasks.last().status, UploadStatus::failed);
    EXPECT_EQ(queue->state().tasks.last().error, u"upload media limitation has been reached"_s);
    // The store's row is written apart from the in-memory state, so it is awaited separately even
    // though the task has already failed.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto stored = record(refused);
            return stored && stored->status == RecordStatus::failed;
        },
        30000));
    EXPECT_EQ(record(refused)->errorMessage, u"upload media limitation has been reached"_s);

    // Waiting photos stay waiting while the allowance is used up.
    const DetectedFile waiting = photo(300, 200);
    queue->enqueue(waiting);
    // A short pause, then the new photo must still be pending: the queue starts nothing while
    // storageFull is set.
    QTest::qWait(200);
    EXPECT_EQ(queue->state().tasks.last().status, UploadStatus::pending);

    // The quota is restored first; a retry against the full allowance would be refused again.
    setQuota(quota);
    // Retrying the failed photo also lets the waiting one run, so both end up done and registered.
    queue->retryAllFailed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return allTasks(UploadStatus::done); }, 60000));
    EXPECT_TRUE(registered(refused.fileName).is_object());
    EXPECT_TRUE(registered(waiting.fileName).is_object());
}

} // namespace
} // namespace zorvek
