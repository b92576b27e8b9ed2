/*
 * Tests that a DetectedFile is identified by its path only: equality, qHash and std::hash ignore
 * status, thumbnail, progress, name and detection time. It also tests that copyWith replaces just
 * the fields it is given and keeps all the rest.
 */
#include "features/tab/data/detected_file.h"

#include <QSet>

#include <gtest/gtest.h>

#include <unordered_set>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;

TEST(DetectedFile, IsIdentifiedByItsPathAlone) {
    const DetectedFile pending{.path = u"C:\\Photos\\a.jpg"_s,
                               .fileName = u"a.jpg"_s,
                               .detectedAt = QDateTime::currentDateTime()};
    const DetectedFile done = pending.copyWith(
        {.status = FileStatus::done, .thumbnailPath = u"t.jpg"_s, .uploadProgress = 1.0});
    // Same file name but a different path, so the two are different files.
    const DetectedFile other{.path = u"C:\\Photos\\b.jpg"_s, .fileName = u"a.jpg"_s};

    EXPECT_EQ(pending, done);
    EXPECT_NE(pending, other);
    EXPECT_EQ(qHash(pending), qHash(done));
    EXPECT_EQ(std::hash<DetectedFile>{}(pending), std::hash<DetectedFile>{}(done));
    // Three values with two distinct paths, so both set types end up holding 2.
    EXPECT_EQ((QSet<DetectedFile>{pending, done, other}).size(), 2);
    EXPECT_EQ((std::unordered_set<DetectedFile>{pending, done, other}).size(), 2U);
}

TEST(DetectedFile, CopyWithChangesOnlyWhatItIsGiven) {
    const DetectedFile original{.path = u"/p/a.jpg"_s,
                                .fileName = u"a.jpg"_s,
                                .detectedAt = QDateTime::fromMSecsSinceEpoch(1700000000123),
                                .status = FileStatus::failed,
                                .uploadProgress = 0.25,
                                .thumbnailPath = u"/t/1.jpg"_s};
    // An empty change list gives back every field unchanged.
    const DetectedFile same = original.copyWith({});
    EXPECT_EQ(same.status, FileStatus::failed);
    EXPECT_EQ(same.uploadProgress, 0.25);
    EXPECT_EQ(same.thumbnailPath, u"/t/1.jpg"_s);

    const DetectedFile uploading = original.copyWith({.status = FileStatus::uploading});
    EXPECT_EQ(uploading.status, FileStatus::uploading);
    EXPECT_EQ(uploading.uploadProgress, 0.25);
    EXPECT_EQ(uploading.thumbnailPath, u"/t/1.jpg"_s);
    EXPECT_EQ(uploading.fileName, u"a.jpg"_s);
    EXPECT_EQ(uploading.detectedAt, original.detectedAt);

    const DetectedFile progressed = original.copyWith({.uploadProgress = 0.5});
    EXPECT_EQ(progressed.uploadProgress, 0.5);
    // Setting only the progress leaves the failed status as it was.
    EXPECT_EQ(progressed.status, FileStatus::failed);
}

} // namespace
} // namespace zorvek
