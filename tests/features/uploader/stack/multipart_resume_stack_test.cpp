// Multipart uploads across a crash, on the local stack: what one run leaves recorded in the
// store, and what the next run continues, aborts or starts afresh. A run "crashes" here by
// failing a part while the bucket refuses the abort, which leaves the upload in the bucket and
// its record in the store exactly as a kill between two parts does.
#include "core/async/sync_wait.h"
#include "core/async/worker_pool.h"
#include "core/local/app_database.h"
#include "core/local/multipart_upload_dao.h"
#include "core/local/tab_dao.h"
#include "core/local/tabs_companion.h"
#include "core/local/upload_record_dao.h"
#include "core/local/upload_records_companion.h"
#include "core/platform/app_paths.h"
#include "core/s3/s3_client.h"
#include "core/s3/s3_error.h"
#include "features/uploader/data/multipart_ledger.h"
#include "features/uploader/data/s3_upload_service.h"
#include "stack_s3_settings.h"
#include "support/log_lines.h"
#include "support/qt_printers.h"
#include "support/s3_front_admin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

constexpr qsizetype MiB = 1024 * 1024;
const QString tabId = u"tab-resume"_s;

QByteArray randomBytes(qsizetype size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(generator.generate());
    return bytes;
}

class MultipartResumeStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        stack = test::findLocalStack(&error);
        ASSERT_TRUE(stack) << error.toStdString();
        ASSERT_TRUE(folder.isValid());
        QDir().mkpath(folder.filePath(u"Documents"_s));
        database =
            std::make_unique<AppDatabase>(AppPaths{.documents = folder.filePath(u"Documents"_s),
                                                   .temp = folder.path(),
                                                   .data = folder.path()});
        TabsCompanion tab{
            .tabId = tabId, .accountId = u"acc"_s, .eventTarget = u"evt-1"_s, .createdAt = 1};
        syncWait(database->tabDao().insertTab(std::move(tab)), 30s);
        admin = std::make_unique<test::S3FrontAdmin>(*stack);
        namePrefix = QUuid::createUuid().toString(QUuid::WithoutBraces) + u'-';
        keyPrefix = u"temp/prod/"_s + namePrefix;
    }
    void TearDown() override {
        if (admin)
            admin->clearFaults(keyPrefix);
    }

    // A new run of the program: a new service on the same store.
    void restart(int maxAttempts = 3) {
        Settings::S3 settings = test::stackS3Settings(*stack);
        settings.maxAttempts = maxAttempts;
        service = std::make_unique<S3UploadService>(settings, database.get());
    }

    // A photo of the tab, waiting, with `bytes` in its file.
    UploadSource photo(const QString& name, const QByteArray& bytes) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        file.close();
        UploadRecordsCompanion record{
            .filePath = path, .tabId = tabId, .fileName = name, .status = u"pending"_s};
        syncWait(database->uploadRecordDao().upsertRecord(std::move(record)), 30s);
        const QFileInfo info(path);
        return UploadSource{.tabId = tabId,
                            .path = path,
                            .size = info.size(),
                            .modifiedAt = info.lastModified().toMSecsSinceEpoch()};
    }

    QString upload(const QByteArray& bytes, const QString& name, const UploadSource& source) {
        return syncWait(service->uploadTempFile(bytes, name, std::nullopt, {}, source), 120s);
    }

    // Uploads until part `failing` fails while the bucket refuses to abort: the upload stays in
    // the bucket and in the store, as a crash leaves it.
    void crashAtPart(const QByteArray& bytes, const QString& name, const UploadSource& source,
                     int failing) {
        restart(1);
        admin->addFault({{"kind", "error"},
                         {"operation", "UploadPart"},
                         {"partNumber", failing},
                         {"keyPrefix", keyPrefix.toStdString()}});
        admin->addFault({{"kind", "error"},
                         {"operation", "AbortMultipartUpload"},
                         {"keyPrefix", keyPrefix.toStdString()}});
        EXPECT_THROW(upload(bytes, name, source), S3Error);
        admin->clearFaults(keyPrefix);
        ASSERT_EQ(admin->uploads(u"temp/prod/"_s + name).size(), 1u);
    }

    std::vector<MultipartUpload> recorded() {
        return syncWait(database->multipartUploadDao().getUploadsByTab(tabId), 30s);
    }
    std::vector<MultipartUploadStart> starts() {
        return syncWait(database->multipartUploadDao().getStartsByTab(tabId), 30s);
    }
    QByteArray stored(const QString& name) {
        S3Client reader(test::stackClientConfig(*stack));
        return syncWait(reader.getObject(u"temp/prod/"_s + name), 60s);
    }
    QStringList callsAfterCrash(const QString& key) {
        QStringList calls = admin->operations(key);
        calls.erase(calls.begin(),
                    std::find(calls.begin(), calls.end(), u"AbortMultipartUpload"_s) + 1);
        return calls;
    }

    std::optional<test::LocalStack> stack;
    QTemporaryDir folder;
    std::unique_ptr<AppDatabase> database;
    std::unique_ptr<S3UploadService> service;
    std::unique_ptr<test::S3FrontAdmin> admin;
    QString namePrefix;
    QString keyPrefix;
    test::LogLines log{u"S3UploadService"_s};
};

TEST_F(MultipartResumeStackTest, AnUnchangedPhotoContinuesFromItsFirstMissingPart) {
    const QString name = namePrefix + u"resumed.jpg"_s;
    const QString key = u"temp/prod/"_s + name;
    const QByteArray bytes = randomBytes(15 * MiB + 7, 1);
    const UploadSource source = photo(name, bytes);
    crashAtPart(bytes, name, source, 3);
    ASSERT_EQ(recorded().size(), 1u);
    EXPECT_EQ(recorded().front().parts.size(), 2) << "parts 1 and 2 were recorded";

    restart();
    EXPECT_EQ(upload(bytes, name, source), u"/"_s + key);
    EXPECT_EQ(callsAfterCrash(key), (QStringList{u"ListParts"_s, u"UploadPart 3"_s,
                                                 u"UploadPart 4"_s, u"CompleteMultipartUpload"_s}));
    EXPECT_TRUE(stored(name) == bytes);
    EXPECT_TRUE(admin->uploads(key).empty());
    EXPECT_TRUE(recorded().empty());
    EXPECT_EQ(
        log.startingWith(u"multipart upload continued: key=%1 from part 3 of 4"_s.arg(key)).size(),
        1);
}

TEST_F(MultipartResumeStackTest, BytesThatDifferFromTheSentPartsAbortTheUploadAndStartAfresh) {
    const QString name = namePrefix + u"remade.jpg"_s;
    const QString key = u"temp/prod/"_s + name;
    const QByteArray first = randomBytes(11 * MiB, 2);
    const UploadSource source = photo(name, first);
    crashAtPart(first, name, source, 2);

    // The same file made into other bytes (another album limit, another encoder).
    QByteArray remade = first;
    remade[100] = static_cast<char>(remade[100] ^ 1);
    restart();
    upload(remade, name, source);
    EXPECT_EQ(callsAfterCrash(key),
              (QStringList{u"ListParts"_s, u"AbortMultipartUpload"_s, u"CreateMultipartUpload"_s,
                           u"UploadPart 1"_s, u"UploadPart 2"_s, u"UploadPart 3"_s,
                           u"CompleteMultipartUpload"_s}));
    EXPECT_TRUE(stored(name) == remade);
    EXPECT_TRUE(admin->uploads(key).empty());
    EXPECT_TRUE(recorded().empty());
}

TEST_F(MultipartResumeStackTest, TheTabsOtherRecordedUploadsAreAbortedAtItsNextStart) {
    const QByteArray bytes = randomBytes(6 * MiB, 3);
    const QString changed = namePrefix + u"changed.jpg"_s;
    const QString removed = namePrefix + u"removed.jpg"_s;
    const QString kept = namePrefix + u"kept.jpg"_s;
    crashAtPart(bytes, changed, photo(changed, bytes), 2);
    crashAtPart(bytes, removed, photo(removed, bytes), 2);
    const UploadSource keptSource = photo(kept, bytes);
    crashAtPart(bytes, kept, keptSource, 2);
    ASSERT_EQ(recorded().size(), 3u);
    // One photo's file is written again, another leaves the tab.
    QFile file(folder.filePath(changed));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("more");
    file.close();
    syncWait(database->uploadRecordDao().deleteRecord(folder.filePath(removed), tabId), 30s);

    restart();
    syncWait(service->recoverTab(tabId), 60s);
    EXPECT_TRUE(admin->uploads(u"temp/prod/"_s + changed).empty());
    EXPECT_TRUE(admin->uploads(u"temp/prod/"_s + removed).empty());
    EXPECT_EQ(admin->uploads(u"temp/prod/"_s + kept).size(), 1u);
    ASSERT_EQ(recorded().size(), 1u);
    EXPECT_EQ(recorded().front().filePath, folder.filePath(kept));

    // A second call in the same run changes nothing; the kept one is continued by its photo.
    syncWait(service->recoverTab(tabId), 60s);
    upload(bytes, kept, keptSource);
    EXPECT_EQ(admin->operations(u"temp/prod/"_s + kept).back(), u"CompleteMultipartUpload"_s);
    EXPECT_TRUE(admin->operations(u"temp/prod/"_s + kept).contains(u"ListParts"_s));
    EXPECT_TRUE(admin->uploads(keyPrefix).empty());
    EXPECT_TRUE(recorded().empty());
}

// A kill after CreateMultipartUpload went out and before the store held the new upload's id: only
// the start was recorded, and the request reaches the bucket while the next run is already
// starting. That run finds the upload by its key and the start's time and aborts it; an upload of
// the same name begun by someone else at another time stays.
TEST_F(MultipartResumeStackTest, AnUploadWhoseIdWasNeverRecordedIsAbortedAtTheNextStart) {
    const QString name = namePrefix + u"orphan.jpg"_s;
    const QString key = u"temp/prod/"_s + name;
    const UploadSource source = photo(name, randomBytes(6 * MiB, 4));
    S3Client bucket(test::stackClientConfig(*stack));
    {
        WorkerPool io(u"crashed-run"_s, 1);
        MultipartLedger crashedRun(
            *database,
            [this] { return std::make_unique<S3Client>(test::stackClientConfig(*stack)); }, io,
            Log(u"S3UploadService"_s));
        syncWait(crashedRun.recordStart(source, key), 30s);
    }
    // Someone else's upload of a photo of the same name, from long before that start.
    const QString stranger = namePrefix + u"stranger.jpg"_s;
    const QString strangerKey = u"temp/prod/"_s + stranger;
    const QString strangersUpload = syncWait(bucket.createMultipartUpload(strangerKey), 30s);
    syncWait(database->multipartUploadDao().addStart(MultipartUploadStart{
                 .startId = u"old-start"_s,
                 .tabId = tabId,
                 .filePath = folder.filePath(stranger),
                 .objectKey = strangerKey,
                 .startedAt = QDateTime::currentMSecsSinceEpoch() - 3 * 3'600'000}),
             30s);
    ASSERT_EQ(starts().size(), 2u);
    admin->addFault({{"kind", "delay"},
                     {"delayMs", 1000},
                     {"operation", "CreateMultipartUpload"},
                     {"key", key.toStdString()}});
    Task<QString> late = bucket.createMultipartUpload(key);

    restart();
    syncWait(service->recoverTab(tabId), 60s);
    const QString orphan = syncWait(std::move(late), 30s);
    EXPECT_TRUE(admin->uploads(key).empty());
    EXPECT_TRUE(starts().empty());
    ASSERT_EQ(admin->uploads(strangerKey).size(), 1u);
    EXPECT_EQ(admin->uploads(strangerKey).front()["uploadId"], strangersUpload.toStdString());
    EXPECT_EQ(log.count(u"multipart upload begun by an earlier run without a record is aborted: "
                        u"key=%1 uploadId=%2"_s.arg(key, orphan)),
              1);
    syncWait(bucket.abortMultipartUpload(strangerKey, strangersUpload), 30s);
}

// A CreateMultipartUpload that S3 refused made nothing: its start goes. One that got no answer may
// have made an upload: its start stays for the next run, which finds nothing to abort and forgets
// it.
TEST_F(MultipartResumeStackTest, AStartStaysRecordedOnlyWhileItMayHaveMadeAnUpload) {
    const QString name = namePrefix + u"refused.jpg"_s;
    const QByteArray bytes = randomBytes(6 * MiB, 5);
    const UploadSource source = photo(name, bytes);
    restart(1);
    admin->addFault({{"kind", "error"},
                     {"operation", "CreateMultipartUpload"},
                     {"status", 403},
                     {"code", "AccessDenied"},
                     {"keyPrefix", keyPrefix.toStdString()}});
    EXPECT_THROW(upload(bytes, name, source), S3Error);
    admin->clearFaults(keyPrefix);
    const auto settle = [this](std::size_t expected) {
        for (int i = 0; i < 100 && starts().size() != expected; ++i)
            QTest::qWait(20);
        return starts().size();
    };
    EXPECT_EQ(settle(0), 0u);

    admin->addFault({{"kind", "drop"},
                     {"operation", "CreateMultipartUpload"},
                     {"keyPrefix", keyPrefix.toStdString()}});
    EXPECT_THROW(upload(bytes, name, source), S3Error);
    admin->clearFaults(keyPrefix);
    EXPECT_EQ(settle(1), 1u);

    restart();
    syncWait(service->recoverTab(tabId), 60s);
    EXPECT_EQ(settle(0), 0u);
    EXPECT_TRUE(admin->uploads(keyPrefix).empty());
}

} // namespace
} // namespace zorvek
