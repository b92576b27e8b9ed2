/*
 * Tests that PhotoListModel turns each new photo list into the fewest row signals it can. A role
 * change becomes a dataChanged limited to the rows and roles that differ, with neighbouring rows
 * merged. New rows at the front become one insert, gone rows become ranged removals, and a photo
 * that changed place becomes a move. None of these cases resets the model. The fixture fills the
 * model with photos 0..999, then attaches a fatal model tester and empties the spies, so each test
 * sees only the signals its own calls cause. Further tests cover applyTasks, selectionChanged,
 * file sizes read in the background, and displayedPhotos merging tasks onto files.
 */
#include "features/photos/presentation/displayed_photos.h"
#include "features/photos/presentation/photo_list_model.h"
#include "features/photos/presentation/photo_selection.h"
#include "support/qt_printers.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;

// The number is padded to five digits with zeros, so photo(42) is "IMG_00042.jpg" at
// "/shoot/IMG_00042.jpg". Each n gives its own path, which is what tells photos apart.
DetectedFile photo(int n) {
    const QString name = u"IMG_%1.jpg"_s.arg(n, 5, 10, QChar(u'0'));
    return DetectedFile{.path = u"/shoot/"_s + name, .fileName = name};
}

// Covers first up to first + count - 1, so photos(5000, 200) gives photos 5000..5199 in order.
QList<DetectedFile> photos(int first, int count) {
    QList<DetectedFile> list;
    for (int n = first; n < first + count; ++n)
        list.append(photo(n));
    return list;
}

// Records every change signal of the model, checked by Qt's model tester as it goes.
class PhotoListModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        model.setPhotos(photos(0, 1000));
        // Only what follows the initial fill counts.
        tester = std::make_unique<QAbstractItemModelTester>(
            &model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // The spies are members, made before SetUp runs, so they have recorded the initial fill;
        // emptying them leaves each test only its own signals.
        clearSpies();
    }

    void clearSpies() {
        inserted.clear();
        removed.clear();
        moved.clear();
        changed.clear();
        reset.clear();
    }

    // (first, last, roles) of each dataChanged since the last clearSpies().
    struct Range {
        int first;
        int last;
        QList<int> roles;
        bool operator==(const Range&) const = default;
    };
    // The dataChanged arguments are topLeft, bottomRight and roles; only the rows of the two
    // indexes are kept.
    QList<Range> changedRanges() const {
        QList<Range> ranges;
        for (const QList<QVariant>& args : changed)
            ranges.append({args[0].toModelIndex().row(), args[1].toModelIndex().row(),
                           args[2].value<QList<int>>()});
        return ranges;
    }
    QStringList modelPaths() const { return model.paths(); }

    PhotoSelection selection;
    // Declared after selection so that the selection exists before the model that is given it.
    PhotoListModel model{selection};
    std::unique_ptr<QAbstractItemModelTester> tester;
    QSignalSpy inserted{&model, &QAbstractItemModel::rowsInserted};
    QSignalSpy removed{&model, &QAbstractItemModel::rowsRemoved};
    QSignalSpy moved{&model, &QAbstractItemModel::rowsMoved};
    QSignalSpy changed{&model, &QAbstractItemModel::dataChanged};
    QSignalSpy reset{&model, &QAbstractItemModel::modelReset};
};

TEST_F(PhotoListModelTest, AThumbnailBatchTouchesOnlyTheRowsItConcerns) {
    QList<DetectedFile> next = photos(0, 1000);
    for (const int row : {10, 11, 12, 500})
        next[row] = next[row].copyWith({.thumbnailPath = u"/thumbs/%1.jpg"_s.arg(row)});
    model.setPhotos(next);

    const QList<int> thumbnail{PhotoListModel::ThumbnailUrlRole};
    // Rows 10, 11 and 12 are adjacent and change the same role, so they arrive as one range; row
    // 500 comes separately.
    EXPECT_EQ(changedRanges(), (QList<Range>{{10, 12, thumbnail}, {500, 500, thumbnail}}));
    EXPECT_EQ(inserted.size() + removed.size() + moved.size() + reset.size(), 0);
    EXPECT_EQ(model.data(model.index(500), PhotoListModel::ThumbnailUrlRole).toUrl(),
              QUrl::fromLocalFile(u"/thumbs/500.jpg"_s));

    // A second setPhotos with an identical list must emit nothing.
    clearSpies();
    model.setPhotos(next);
    EXPECT_TRUE(changed.isEmpty()) << "the same list again changes nothing";
}

TEST_F(PhotoListModelTest, AProgressTickChangesOneRowsProgressOnly) {
    QList<DetectedFile> next = photos(0, 1000);
    next[3] = next[3].copyWith({.status = FileStatus::uploading, .uploadProgress = 0.25});
    model.setPhotos(next);
    // The first setPhotos puts row 3 into uploading at 0.25; only the later steps are checked.
    clearSpies();

    next[3] = next[3].copyWith({.uploadProgress = 0.5});
    model.setPhotos(next);
    // Only the progress value differs, so only ProgressRole is reported.
    EXPECT_EQ(changedRanges(), (QList<Range>{{3, 3, {PhotoListModel::ProgressRole}}}));
    EXPECT_EQ(model.data(model.index(3), PhotoListModel::ProgressRole).toDouble(), 0.5);

    clearSpies();
    next[3] = next[3].copyWith({.status = FileStatus::done, .uploadProgress = 1.0});
    model.setPhotos(next);
    // Status and progress both differ here, and the two roles are expected in the order
    // StatusRole, ProgressRole.
    EXPECT_EQ(changedRanges(),
              (QList<Range>{{3, 3, {PhotoListModel::StatusRole, PhotoListModel::ProgressRole}}}));
    EXPECT_EQ(model.data(model.index(3), PhotoListModel::StatusRole).toString(), u"done"_s);
}

TEST_F(PhotoListModelTest, TasksChangeTheStatusAndProgressOfTheirRowsOnly) {
    const auto task = [](int n, UploadStatus status, double progress) {
        return UploadTask{
            .id = photo(n).path, .file = photo(n), .status = status, .progress = progress};
    };
    // The list holds photos 0..999, so the task for photo 4242 matches no row. Photo 7 is waiting,
    // which already shows as uploading, so only its progress changes. Photo 900 gets only a status
    // change, because its progress of 0 is what it already had.
    model.applyTasks({task(7, UploadStatus::uploading, 0.5), task(900, UploadStatus::failed, 0),
                      task(4242, UploadStatus::done, 1)});
    EXPECT_EQ(changedRanges(), (QList<Range>{{7, 7, {PhotoListModel::ProgressRole}},
                                             {900, 900, {PhotoListModel::StatusRole}}}))
        << "a waiting photo already shows as uploading; a task of a photo not in the list "
           "changes nothing";
    EXPECT_EQ(model.data(model.index(900), PhotoListModel::StatusRole).toString(), u"failed"_s);
}

TEST_F(PhotoListModelTest, AChunkAtTheFrontIsOneInsertAndRemovalsAreRanged) {
    // 200 new photos (5000..5199) go in front of the existing 1000, so rows 0..199 are expected as
    // one insert and the old rows are not touched.
    QList<DetectedFile> next = photos(5000, 200) + photos(0, 1000);
    model.setPhotos(next);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 199);
    EXPECT_TRUE(changed.isEmpty());

    clearSpies();
    // After the 200 new rows, old photo n sits at index n + 200, so indexes 205..209 hold photos
    // 5..9.
    next.remove(205, 5); // photos 5..9
    // Once five rows are gone, index 900 holds the photo formerly at 905, which is photo 705.
    next.remove(900, 1); // photo 705
    const QSet<QString> gone = model.setPhotos(next);
    EXPECT_EQ(removed.size(), 2);
    EXPECT_EQ(inserted.size() + reset.size(), 0);
    // setPhotos returns the paths of the removed photos: five plus one, giving 6. The count falls
    // from 1200 to 1194.
    EXPECT_EQ(gone.size(), 6);
    EXPECT_TRUE(gone.contains(photo(705).path));
    EXPECT_EQ(model.count(), 1194);

    QStringList expected;
    for (const DetectedFile& file : next)
        expected.append(file.path);
    EXPECT_EQ(modelPaths(), expected);
}

TEST_F(PhotoListModelTest, APhotoThatChangedPlaceIsMovedNotReinserted) {
    QList<DetectedFile> next = photos(0, 1000);
    // Photo 700 moves to index 2, so rows 2..699 shift down by one while keeping their content; a
    // single rowsMoved must cover this.
    next.move(700, 2);
    model.setPhotos(next);
    EXPECT_EQ(moved.size(), 1);
    EXPECT_EQ(inserted.size() + removed.size() + reset.size(), 0);
    QStringList expected;
    for (const DetectedFile& file : next)
        expected.append(file.path);
    EXPECT_EQ(modelPaths(), expected);
}

TEST_F(PhotoListModelTest, ASelectionChangeTouchesTheRowsOfItsPaths) {
    selection.add(photo(42).path);
    // The selection is changed first and the model is then told which paths to refresh; only row
    // 42 is reported.
    model.selectionChanged({photo(42).path});
    EXPECT_EQ(changedRanges(), (QList<Range>{{42, 42, {PhotoListModel::SelectedRole}}}));
    EXPECT_TRUE(model.data(model.index(42), PhotoListModel::SelectedRole).toBool());
    EXPECT_FALSE(model.data(model.index(41), PhotoListModel::SelectedRole).toBool());
}

TEST_F(PhotoListModelTest, SizesAreReadOffTheUiThreadAndArriveAsTheirOwnChange) {
    QTemporaryDir dir;
    const QString present = dir.filePath(u"present.jpg"_s);
    QFile file(present);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 1536 bytes is 1536 / 1024 = 1.5 KB, the text the test expects once the size has been read.
    file.write(QByteArray(1536, 'x'));
    file.close();
    const QString missing = dir.filePath(u"missing.jpg"_s);
    model.setPhotos({DetectedFile{.path = present, .fileName = u"present.jpg"_s},
                     DetectedFile{.path = missing, .fileName = u"missing.jpg"_s}});
    clearSpies();

    // Before the background read finishes, both rows show an empty size text.
    EXPECT_EQ(model.data(model.index(0), PhotoListModel::SizeTextRole).toString(), QString());
    EXPECT_EQ(model.data(model.index(1), PhotoListModel::SizeTextRole).toString(), QString());
    // Waits up to 5 s for one size change per row, each limited to SizeTextRole. A file that does
    // not exist shows "--".
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.size() == 2; }, 5000));
    for (const Range& range : changedRanges())
        EXPECT_EQ(range.roles, QList<int>{PhotoListModel::SizeTextRole});
    EXPECT_EQ(model.data(model.index(0), PhotoListModel::SizeTextRole).toString(), u"1.5 KB"_s);
    EXPECT_EQ(model.data(model.index(1), PhotoListModel::SizeTextRole).toString(), u"--"_s);
}

TEST(DisplayedPhotos, APhotoWithATaskShowsTheTasksStatusAndProgress) {
    const QList<DetectedFile> files{photo(1).copyWith({.status = FileStatus::failed}), photo(2),
                                    photo(3), photo(4),
                                    photo(5).copyWith({.status = FileStatus::done})};
    auto task = [&](int n, UploadStatus status, double progress) {
        // The task ids are the path plus "_1", yet every task still applies to its photo.
        return UploadTask{.id = photo(n).path + u"_1"_s,
                          .file = photo(n),
                          .status = status,
                          .progress = progress};
    };
    const QList<DetectedFile> shown = displayedPhotos(
        files, {task(1, UploadStatus::pending, 0.0), task(2, UploadStatus::uploading, 0.4),
                task(3, UploadStatus::failed, 0.1), task(4, UploadStatus::done, 1.0)});
    ASSERT_EQ(shown.size(), 5);
    // Photo 1 is failed on its own, but its pending task shows it as uploading.
    EXPECT_EQ(shown[0].status, FileStatus::uploading);
    EXPECT_EQ(shown[1].status, FileStatus::uploading);
    EXPECT_EQ(shown[1].uploadProgress, 0.4);
    // A task's failure replaces the photo's own status, even though the task's progress is 0.1.
    EXPECT_EQ(shown[2].status, FileStatus::failed);
    EXPECT_EQ(shown[3].status, FileStatus::done);
    EXPECT_EQ(shown[4].status, FileStatus::done) << "without a task the photo shows its own";
    // photoUploadStatus maps the pending file status to the text "uploading".
    EXPECT_EQ(photoUploadStatus(FileStatus::pending), u"uploading"_s);
}

} // namespace
} // namespace zorvek
