/*
 * Tests RotatingLogFile, which appends bytes to a log file and moves it aside to numbered files
 * such as name.1.log when a write would take it past a byte limit. It keeps at most the given
 * number of rotated files. The tests write fixed 10-byte lines, so how many lines fit in each file
 * follows from the limit. They read the files back from the highest number to the current file to
 * check that the kept lines are complete and in order. open comes before write, and both report
 * failure through a QString out-parameter.
 */
#include "core/logging/rotating_log_file.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;

QByteArray numberedLine(int n) {
    return QByteArray("line ") + QByteArray::number(n).rightJustified(4, '0') + '\n'; // 10 bytes
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    // Returns an empty array when the file cannot be opened, so a missing rotated file adds
    // nothing to a concatenation.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(RotatingLogFileTest, KeepsTheNewestLinesInOrderAcrossFiles) {
    QTemporaryDir dir;
    // The deep/logs directories do not exist yet, and open is still expected to succeed.
    const QString path = dir.filePath(u"deep/logs/zorvek-uploader.log"_s);
    // Limit of 100 bytes, with 2 rotated files kept.
    RotatingLogFile log(path, 100, 2);
    QString error;
    ASSERT_TRUE(log.open(&error)) << error.toStdString();
    for (int n = 0; n < 95; ++n)
        ASSERT_TRUE(log.write(numberedLine(n), &error)) << error.toStdString();

    EXPECT_EQ(log.rotatedPath(1), dir.filePath(u"deep/logs/zorvek-uploader.1.log"_s));
    // With a count of 2, no third rotated file may exist.
    EXPECT_FALSE(QFileInfo::exists(log.rotatedPath(3)));
    QByteArray expected;
    for (int n = 70; n < 95; ++n)
        expected += numberedLine(n);
    const QByteArray kept =
        readAll(log.rotatedPath(2)) + readAll(log.rotatedPath(1)) + readAll(path);
    EXPECT_EQ(kept, expected);
    for (const QString& file : {path, log.rotatedPath(1), log.rotatedPath(2)})
        EXPECT_LE(QFileInfo(file).size(), 100);
}

TEST(RotatingLogFileTest, AppendsToWhatAnEarlierRunLeft) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"app.log"_s);
    QString error;
    {
        RotatingLogFile first(path, 1000, 1);
        ASSERT_TRUE(first.open(&error));
        first.write(numberedLine(1), &error);
    }
    RotatingLogFile second(path, 25, 1);
    ASSERT_TRUE(second.open(&error));
    second.write(numberedLine(2), &error);
    EXPECT_EQ(readAll(path), numberedLine(1) + numberedLine(2));
    // The size limit counts what was there before.
    second.write(numberedLine(3), &error);
    EXPECT_EQ(readAll(path), numberedLine(3));
    EXPECT_EQ(readAll(second.rotatedPath(1)), numberedLine(1) + numberedLine(2));
}

TEST(RotatingLogFileTest, LineLongerThanTheLimitIsStillWritten) {
    QTemporaryDir dir;
    // Count 0 keeps no rotated files, and the 16-byte limit is shorter than the 41-byte first
    // line.
    RotatingLogFile log(dir.filePath(u"app.log"_s), 16, 0);
    QString error;
    ASSERT_TRUE(log.open(&error));
    const QByteArray longLine(40, 'x');
    ASSERT_TRUE(log.write(longLine + '\n', &error));
    ASSERT_TRUE(log.write("short\n", &error));
    // The long line is written whole into the empty file. The next write finds the file over the
    // limit and rotates, and with no rotated files kept the long line is gone.
    EXPECT_EQ(readAll(log.path()), QByteArray("short\n"));
    EXPECT_FALSE(QFileInfo::exists(log.rotatedPath(1)));
}

} // namespace
} // namespace zorvek
