/*
 * Tests that the section's photo list follows a real tab by rows. An upload's progress ticks reach
 * only its own row, folded in a few times a second, and a finished upload touches only its row. A
 * drop of new photos becomes one insert at the top, and removing a file becomes one removal with
 * no reset. SetUp chooses an album, adds eight photos and starts watching. It then attaches a
 * fatal model tester and, after a settle, makes the spies, so they record only what the test
 * itself causes. The spies are optional members because the model they watch exists only once
 * SetUp has run.
 */
#include "core/async/sync_wait.h"
#include "features/uploader/controller/uploader_controller.h"
#include "features/watcher/controller/watcher_controller.h"
#include "photo_section_fixture.h"
#include "support/qt_printers.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <optional>

namespace zorvek::test {
namespace {

using namespace Qt::StringLiterals;

// The section's photo list follows the tab's controllers by rows: what one upload reports
// reaches its own row only, a few times a second at most.
class PhotoSectionViewModelTest : public PhotoSectionFixture {
protected:
    void SetUp() override {
        PhotoSectionFixture::SetUp();
        chooseAlbum();
        paths = addPhotos(8);
        startWatching();
        model = section().photos();
        tester = std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        settle();
        // Made after settle(), so changes from setting up are not recorded.
        changed.emplace(model, &QAbstractItemModel::dataChanged);
        structure.emplace(model, &QAbstractItemModel::rowsInserted);
        removed.emplace(model, &QAbstractItemModel::rowsRemoved);
        reset.emplace(model, &QAbstractItemModel::modelReset);
    }
    // Gives -1 for a path that is not in the list.
    int rowOf(const QString& path) const { return static_cast<int>(model->paths().indexOf(path)); }

    QStringList paths;
    PhotoListModel* model = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::optional<QSignalSpy> changed;
    std::optional<QSignalSpy> structure;
    std::optional<QSignalSpy> removed;
    std::optional<QSignalSpy> reset;
};

TEST_F(PhotoSectionViewModelTest, ProgressTicksReachOnlyTheirRowAFewTimesASecond) {
    ASSERT_EQ(uploads->calls.size(), 6u);
    // A reference into the fake's calls; the same call is later used to complete that upload.
    ManualPhotoUploader::Call& call = uploads->calls.front();
    const int row = rowOf(call.photo.path);
    // Forty ticks within a tenth of a second, as a fast network reports them.
    for (int tick = 1; tick <= 40; ++tick)
        call.progress(tick / 100.0);
    settle();
    ASSERT_GE(changed->size(), 1);
    EXPECT_LE(changed->size(), 2) << "ticks are folded in at most every refresh interval";
    for (const QList<QVariant>& args : std::as_const(*changed)) {
        EXPECT_EQ(args[0].toModelIndex().row(), row);
        EXPECT_EQ(args[1].toModelIndex().row(), row);
        EXPECT_EQ(args[2].value<QList<int>>(), QList<int>{PhotoListModel::ProgressRole});
    }
    EXPECT_EQ(model->data(model->index(row), PhotoListModel::ProgressRole).toDouble(), 0.40);
    EXPECT_EQ(structure->size() + removed->size() + reset->size(), 0);

    changed->clear();
    // Completing this call's outcome finishes that one upload; the resulting changes must touch
    // only its row.
    call.outcome.complete();
    ASSERT_TRUE(waitFor([&] { return !changed->isEmpty(); }));
    settle();
    for (const QList<QVariant>& args : std::as_const(*changed))
        EXPECT_EQ(args[0].toModelIndex().row(), row) << "the photo that finished, nothing else";
    EXPECT_EQ(model->data(model->index(row), PhotoListModel::StatusRole).toString(), u"done"_s);
}

TEST_F(PhotoSectionViewModelTest, NewPhotosAreInsertedAtTheTopAndRemovalsTakeTheirRowsOnly) {
    // Three new photos make 8 + 3 = 11, inserted as rows 0..2.
    addPhotos(3);
    EXPECT_EQ(structure->size(), 1) << "one drop chunk, one insert";
    EXPECT_EQ((*structure)[0][1].toInt(), 0);
    EXPECT_EQ((*structure)[0][2].toInt(), 2);
    EXPECT_EQ(section().totalCount(), 11);

    // paths[3] is one of the first eight photos; removing it takes the total from 11 to 10 through
    // one removal.
    syncWait(container->watcher(tabId)->removeFile(paths[3]), std::chrono::seconds(30));
    ASSERT_TRUE(waitFor([&] { return section().totalCount() == 10; }));
    EXPECT_EQ(removed->size(), 1);
    EXPECT_EQ(reset->size(), 0);
}

} // namespace
} // namespace zorvek::test
