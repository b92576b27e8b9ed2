// S3UploadService on the local stack: the choice between one PUT and a multipart upload, the
// parts, the progress and its log lines, and what a failed part leaves behind.
#include "core/async/sync_wait.h"
#include "core/s3/s3_client.h"
#include "core/s3/s3_error.h"
#include "core/utils/file_access_error.h"
#include "features/uploader/data/s3_upload_service.h"
#include "stack_s3_settings.h"
#include "support/log_lines.h"
#include "support/qt_printers.h"
#include "support/s3_front_admin.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

constexpr qsizetype oneMiB = 1024 * 1024;

// Same size gives same bytes, since the size seeds the generator. fillRange writes size/4 32-bit
// words; the last size%4 bytes take their index's low byte. For 5 MiB + 1 that is 1310720 words,
// and the final byte at index 5242880 becomes 0.
QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(static_cast<quint32>(size));
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    for (qsizetype i = size / 4 * 4; i < size; ++i)
        bytes[i] = static_cast<char>(i);
    return bytes;
}

// The service here is built from the stack's settings alone; reader is a separate client used to
// read back what the service stored.
class S3UploadServiceStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        stack = test::findLocalStack(&error);
        ASSERT_TRUE(stack) << error.toStdString();
        service = std::make_unique<S3UploadService>(test::stackS3Settings(*stack));
        reader = std::make_unique<S3Client>(test::stackClientConfig(*stack));
        admin = std::make_unique<test::S3FrontAdmin>(*stack);
        // File names of this run's own, so that nothing else on the stack shares their keys.
        namePrefix = QUuid::createUuid().toString(QUuid::WithoutBraces) + u'-';
        keyPrefix = u"temp/prod/"_s + namePrefix;
    }
    void TearDown() override {
        if (admin)
            admin->clearFaults(keyPrefix);
    }

    // Sends no UploadSource, appends every progress fraction the service reports to `progress`,
    // and waits up to 120 s for the returned path.
    QString upload(std::optional<QByteArray> bytes, const QString& name,
                   std::optional<QString> path = std::nullopt) {
        return syncWait(service->uploadTempFile(
                            std::move(bytes), name, std::move(path),
                            [this](double f) { progress.append(f); }, std::nullopt),
                        120s);
    }

    std::optional<test::LocalStack> stack;
    std::unique_ptr<S3UploadService> service;
    std::unique_ptr<S3Client> reader;
    std::unique_ptr<test::S3FrontAdmin> admin;
    QString namePrefix;
    QString keyPrefix;
    QList<double> progress;
    test::LogLines log{u"S3UploadService"_s};
};

// Exactly 5 MiB is one PutObject with a single progress of 1.0. One byte more is multipart: part 1
// of 5242880 bytes, part 2 of 1 byte, and progress after each part as sent over total,
// 5242880/5242881 then 1.0.
TEST_F(S3UploadServiceStackTest, FiveMebibytesGoAsOnePutAndOneByteMoreAsTwoParts) {
    struct Case {
        qsizetype size;
        QStringList operations;
        QList<qint64> partBytes;
        QList<double> progress;
    };
    const Case cases[] = {
        {5 * oneMiB, {u"PutObject"_s}, {}, {1.0}},
        {5 * oneMiB + 1,
         {u"CreateMultipartUpload"_s, u"UploadPart 1"_s, u"UploadPart 2"_s,
          u"CompleteMultipartUpload"_s},
         {5 * oneMiB, 1},
         {5.0 * oneMiB / (5 * oneMiB + 1), 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        progress.clear();
        const QString name = namePrefix + u"%1 bytes.jpg"_s.arg(c.size);
        const QString key = u"temp/prod/"_s + name;
        const QByteArray bytes = randomBytes(c.size);

        EXPECT_EQ(upload(bytes, name), u"/"_s + key);

        EXPECT_EQ(admin->operations(key), c.operations);
        QList<qint64> partBytes;
        // Part sizes come from the bytes the stack recorded for each UploadPart request of this
        // key, in request order.
        for (const nlohmann::json& entry : admin->requests(key))
            if (entry.at("operation") == "UploadPart")
                partBytes.append(entry.at("bytes").get<qint64>());
        EXPECT_EQ(partBytes, c.partBytes);
        EXPECT_EQ(progress, c.progress);
        EXPECT_TRUE(syncWait(reader->getObject(key), 60s) == bytes);
        // The start line says "resized bytes" because bytes were passed in, and multipart=true
        // only for the size above 5 MiB.
        EXPECT_TRUE(log.contains(
            u"upload start: bucket=zorvek-upload-temp key=%1 source=resized bytes size=%2 "
            u"multipart=%3"_s.arg(key, QString::number(c.size),
                                  c.size > 5 * oneMiB ? u"true"_s : u"false"_s)))
            << log.lines().join(u'\n').toStdString();
        EXPECT_EQ(log.startingWith(u"upload done: key=%1 in "_s.arg(key)).size(), 1);
    }
    // Neither case may leave a failure line in the service's log.
    EXPECT_TRUE(log.startingWith(u"upload FAILED"_s).isEmpty());
}

// 12 MiB goes as parts of 5, 5 and 2 MiB.
TEST_F(S3UploadServiceStackTest, TwelveMebibytesReportThirdsAndLogEveryQuarterReached) {
    const QString name = namePrefix + u"twelve.jpg"_s;
    const QString key = u"temp/prod/"_s + name;
    upload(randomBytes(12 * oneMiB), name);

    // Each fraction is bytes sent over the total: 5/12 and 10/12 of the parts, then 1.0.
    EXPECT_EQ(progress, (QList<double>{5.0 / 12, 10.0 / 12, 1.0}));
    // A part that reaches a new quarter logs one line with the percent truncated: 5/12 is 41.67,
    // shown as 41%; 10/12 is 83.3, shown as 83%. The last part logs no progress line.
    EXPECT_EQ(log.startingWith(u"upload progress: "_s),
              (QStringList{u"upload progress: key=%1 41% (5242880/12582912 bytes)"_s.arg(key),
                           u"upload progress: key=%1 83% (10485760/12582912 bytes)"_s.arg(key)}));
}

TEST_F(S3UploadServiceStackTest, AFailedThirdPartOfFourAbortsAndLeavesNothingBehind) {
    const QString name = namePrefix + u"four parts.jpg"_s;
    const QString key = u"temp/prod/"_s + name;
    // Makes part 3 fail under this test's prefix; 15 MiB + 1 gives four parts, 5, 5, 5 MiB and 1
    // byte.
    admin->addFault({{"kind", "error"},
                     {"operation", "UploadPart"},
                     {"partNumber", 3},
                     {"keyPrefix", keyPrefix.toStdString()}});
    // One attempt per call: the failure under test is the one a part's last attempt leaves.
    Settings::S3 once = test::stackS3Settings(*stack);
    once.maxAttempts = 1;
    service = std::make_unique<S3UploadService>(once);

    try {
        upload(randomBytes(15 * oneMiB + 1), name);
        ADD_FAILURE() << "the upload succeeded";
    } catch (const S3Error& error) {
        EXPECT_EQ(error.operation(), u"UploadPart"_s);
        EXPECT_EQ(error.code(), u"InternalError"_s);
        EXPECT_EQ(error.httpStatus(), 500);
    }

    // The failure stops the upload before part 4, and the service aborts the upload.
    EXPECT_EQ(admin->operations(key),
              (QStringList{u"CreateMultipartUpload"_s, u"UploadPart 1"_s, u"UploadPart 2"_s,
                           u"UploadPart 3"_s, u"AbortMultipartUpload"_s}));
    // 204 is the abort's success status, so the abort itself went through.
    EXPECT_EQ(admin->requests(key).back().at("status"), 204);
    EXPECT_TRUE(admin->uploads(key).empty());
    try {
        syncWait(reader->getObject(key), 30s);
        ADD_FAILURE() << "an object was stored";
    } catch (const S3Error& error) {
        EXPECT_EQ(error.code(), u"NoSuchKey"_s);
    }
    // Only the two parts that succeeded report progress: 5242880/15728641 and 10485760/15728641.
    EXPECT_EQ(progress,
              (QList<double>{5.0 * oneMiB / (15 * oneMiB + 1), 10.0 * oneMiB / (15 * oneMiB + 1)}));
    const QStringList failed = log.startingWith(u"upload FAILED: key=%1 after "_s.arg(key));
    ASSERT_EQ(failed.size(), 1);
    // The failure line carries the elapsed milliseconds, an em dash, then the error's what() text.
    EXPECT_TRUE(failed.front().endsWith(
        u"ms \u2014 Exception: S3 UploadPart failed: InternalError (500): We encountered an "
        u"internal error. Please try again."_s))
        << failed.front().toStdString();
    EXPECT_TRUE(log.startingWith(u"upload done"_s).isEmpty());
}

TEST_F(S3UploadServiceStackTest, TheOriginalFileIsReadWhenNoBytesAreGiven) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A name that looks like the place markers of a log line must come out as it is.
    const QString name = namePrefix + u"original 100%1 %2.png"_s;
    const QString path = folder.filePath(u"original.png"_s);
    const QByteArray bytes = randomBytes(oneMiB + 3);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();

    // With no bytes the service reads the file at path, logs "source=original file" with the
    // file's size, and still names the object after `name`, not the file.
    EXPECT_EQ(upload(std::nullopt, name, path), u"/temp/prod/"_s + name);
    EXPECT_TRUE(syncWait(reader->getObject(u"temp/prod/"_s + name), 30s) == bytes);
    EXPECT_EQ(log.startingWith(u"upload start: "_s),
              QStringList{u"upload start: bucket=zorvek-upload-temp key=temp/prod/"_s + name +
                          u" source=original file size="_s + QString::number(bytes.size()) +
                          u" multipart=false"_s});
    EXPECT_EQ(log.startingWith(u"upload done: key=temp/prod/"_s + name + u" in "_s).size(), 1);

    // A missing file throws FileAccessError, and no request for that key reaches the stack.
    EXPECT_THROW(upload(std::nullopt, namePrefix + u"gone.jpg"_s, folder.filePath(u"gone.jpg"_s)),
                 FileAccessError);
    EXPECT_TRUE(admin->requests(keyPrefix + u"gone"_s).empty());
}

} // namespace
} // namespace zorvek
