/*
 * Tests the MainSection QML item and its section view model: the header counts and three-state
 * check, the delete dialog, the list and grid views, the row and tile statuses, the progress card,
 * the failure bar and the storage-full dialog. Photos come from the fixture's addPhotos, and
 * uploads begin after chooseAlbum and startWatching. Each upload the uploader starts is recorded
 * in uploads->calls and stays open until finishUploads completes it. The test therefore decides
 * when and how each upload ends, in the order the uploads started.
 */
#include "core/async/sync_wait.h"
#include "core/local/app_database.h"
#include "core/local/upload_record_dao.h"
#include "features/uploader/controller/uploader_controller.h"
#include "features/watcher/controller/watcher_controller.h"
#include "photo_section_fixture.h"
#include "support/qt_printers.h"

#include <QFile>
#include <QTest>

#include <chrono>
#include <cmath>
#include <stdexcept>

namespace zorvek::test {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The item fills the fixture's window and is bound to the fixture's section object through
// host.section.
const QByteArray mainSection = "MainSection { anchors.fill: parent; section: host.section }";

class MainSectionTest : public PhotoSectionFixture {
protected:
    // Returns "<missing>" when no item has that name, so a missing item fails the comparison with
    // a readable value instead of dereferencing null.
    QString text(const char* objectName) const {
        QQuickItem* item = find(objectName);
        return item ? item->property("text").toString() : u"<missing>"_s;
    }
    QString iconName(const char* objectName) const {
        QQuickItem* item = find(objectName);
        return item ? item->property("iconName").toString() : u"<missing>"_s;
    }
    // The list row or grid tile of the photo IMG_{n}.jpg.
    QQuickItem* row(int n) const {
        const QByteArray name = "listItem:IMG_" + QByteArray::number(n) + ".jpg";
        return find(name.constData());
    }
    QQuickItem* tile(int n) const {
        const QByteArray name = "gridItem:IMG_" + QByteArray::number(n) + ".jpg";
        return find(name.constData());
    }
    // The dialog is looked up as an object rather than an item, and its state is read from its
    // "opened" property.
    QObject* deleteDialog() const { return findObject("deleteDialog"); }
    bool dialogOpen() const { return deleteDialog()->property("opened").toBool(); }
    void openDeleteDialog() {
        click("deleteButton");
        ASSERT_TRUE(waitFor([&] { return dialogOpen(); }));
    }
    // Holds the upload tasks of the fixture's tab; tests read their count, files and statuses.
    const UploadQueueState& queue() const { return container->uploader(tabId)->state(); }
    // Ends the uploads in the order they started: `succeed` of them well, then `fail` badly.
    void finishUploads(int succeed, int fail) {
        for (int done = 0; done < succeed + fail; ++done) {
            const auto next = static_cast<std::size_t>(finished);
            ASSERT_TRUE(QTest::qWaitFor([&] { return uploads->calls.size() > next; }, 5000));
            auto& call = uploads->calls[next];
            if (done < succeed)
                call.outcome.complete();
            else
                call.outcome.completeError(
                    std::make_exception_ptr(std::runtime_error("Exception: S3 refused")));
            ++finished;
            QTest::qWait(20);
        }
        settle();
    }

    // The number of recorded upload calls completed so far, whether well or badly.
    int finished = 0;
};

// With no photos, clicking the header check selects nothing and the delete button stays hidden.
TEST_F(MainSectionTest, HeaderCountsAndItsThreeStateCheckFollowTheSelection) {
    show(mainSection);
    EXPECT_EQ(text("headerCounts"), u"0 photos"_s);
    EXPECT_EQ(iconName("headerCheck"), u"radio-uncheck"_s);
    EXPECT_TRUE(shown(find("photosEmpty")));
    click("headerCheck");
    EXPECT_EQ(section().selectedCount(), 0) << "nothing to select";
    EXPECT_FALSE(shown(find("deleteButton")));

    addPhotos(3);
    ASSERT_TRUE(waitFor([&] { return text("headerCounts") == u"3 photos"_s; }));
    ASSERT_NE(row(1), nullptr);
    // One of three checked gives the partial "radio-min-check" icon and shows the delete button.
    click(findIn(row(1), "checkMark"));
    EXPECT_EQ(text("headerCounts"), u"3 photos / 1 selected"_s);
    EXPECT_EQ(iconName("headerCheck"), u"radio-min-check"_s);
    EXPECT_TRUE(shown(find("deleteButton")));

    // From a partial selection, the header check selects every photo. A third click, with all of
    // them selected, clears the selection.
    click("headerCheck");
    EXPECT_EQ(text("headerCounts"), u"3 photos / 3 selected"_s);
    EXPECT_EQ(iconName("headerCheck"), u"radio-check"_s);
    EXPECT_EQ(section().selectedPaths().first(), dir.filePath(u"shoot/IMG_1.jpg"_s))
        << "selection keeps the order of selecting";

    click("headerCheck");
    EXPECT_EQ(text("headerCounts"), u"3 photos"_s);
    EXPECT_EQ(iconName("headerCheck"), u"radio-uncheck"_s);
}

// One photo out of one counts as a full selection, and the dialog texts switch to the singular.
TEST_F(MainSectionTest, OnePhotoOfOneSelectedIsAllAndAsksInTheSingular) {
    addPhotos(1);
    show(mainSection);
    click(findIn(row(1), "checkMark"));
    EXPECT_EQ(text("headerCounts"), u"1 photo / 1 selected"_s);
    EXPECT_EQ(iconName("headerCheck"), u"radio-check"_s);

    openDeleteDialog();
    EXPECT_EQ(findIn(deleteDialog(), "dialogTitle")->property("text").toString(),
              u"Delete photo?"_s);
    EXPECT_EQ(findIn(deleteDialog(), "dialogText")->property("text").toString(),
              u"Remove photo from Zorvek Uploader. It won't be removed from albums it's already "
              u"been uploaded to."_s);
}

// Three photos with their upload tasks, of which the third and then the first are selected.
// Cancelling the dialog and clicking outside it both keep the selection. Only confirming removes
// the two photos, their tasks and their stored records, leaving paths[1].
TEST_F(MainSectionTest, DeleteAsksFirstAndOnlyDeleteRemovesThePhotosAndTheirTasks) {
    chooseAlbum();
    const QStringList paths = addPhotos(3);
    startWatching();
    ASSERT_EQ(queue().tasks.size(), 3);
    show(mainSection);
    // Toggled in this order so the cancel check can show that the selection keeps the order of
    // selecting.
    section().toggle(paths[2], true);
    section().toggle(paths[0], true);
    settle();

    openDeleteDialog();
    EXPECT_EQ(findIn(deleteDialog(), "dialogTitle")->property("text").toString(),
              u"Delete photos?"_s);
    EXPECT_EQ(findIn(deleteDialog(), "dialogText")->property("text").toString(),
              u"Remove photos from Zorvek Uploader. They won't be removed from albums they've "
              u"already been uploaded to."_s);
    EXPECT_EQ(findIn(deleteDialog(), "dialogConfirmLabel")->property("color").value<QColor>(),
              QColor(0xD3, 0x2F, 0x2F));

    click(findIn(deleteDialog(), "dialogCancelButton"));
    ASSERT_TRUE(waitFor([&] { return !dialogOpen(); }));
    EXPECT_EQ(section().selectedPaths(), QStringList({paths[2], paths[0]}));

    openDeleteDialog();
    clickAt(QPointF(5, 5)); // outside the dialog
    ASSERT_TRUE(waitFor([&] { return !dialogOpen(); }));
    EXPECT_EQ(section().selectedCount(), 2);
    EXPECT_EQ(section().totalCount(), 3);

    openDeleteDialog();
    click(findIn(deleteDialog(), "dialogConfirmButton"));
    EXPECT_EQ(section().selectedCount(), 0) << "emptied at once";
    ASSERT_TRUE(waitFor([&] { return text("headerCounts") == u"1 photo"_s; }));
    ASSERT_EQ(queue().tasks.size(), 1);
    EXPECT_EQ(queue().tasks.first().file.path, paths[1]);
    // The stored upload records of the tab must shrink to match the queue, not only the list on
    // show.
    const auto records =
        syncWait(container->database().uploadRecordDao().getRecordsByTab(tabId), 30s);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.front().filePath, paths[1]);
    EXPECT_TRUE(QFile::exists(paths[0])) << "nothing is deleted on disk";
}

// Photos added above the rows on show, uploads ending while the grid is on show: back in the
// list, every row drawn shows the photo of its place as it is now.
TEST_F(MainSectionTest, AfterInsertsAboveAndTheGridEveryListRowShowsItsPhoto) {
    chooseAlbum();
    addPhotos(2);
    show(mainSection);
    addPhotos(16);
    startWatching();
    ASSERT_TRUE(waitFor([&] { return shown(findIn(row(18), "uploadingIndicator")); }));
    finishUploads(6, 0);
    click("gridViewSwitch");
    ASSERT_TRUE(waitFor([&] { return shown(find("photoGrid")); }));
    finishUploads(12, 0);
    click("listViewSwitch");
    ASSERT_TRUE(waitFor([&] { return shown(find("photoList")); }));
    settle();

    // Every delegate drawn in the list shows the photo of the row it stands in.
    QQuickItem* list = find("photoList");
    const QList<DetectedFile>& photos = section().photos()->photos();
    auto* content = list->property("contentItem").value<QQuickItem*>();
    int checked = 0;
    for (QQuickItem* item : content->childItems()) {
        if (!item->objectName().startsWith(u"listItem:"_s) || !shown(item))
            continue;
        // The row index is taken from the delegate's y over the 76 px row height that another test
        // asserts; for example, y 228 gives row 3.
        const auto index = static_cast<qsizetype>(std::lround(item->y() / 76.0));
        // Skips delegates lying wholly above or below the visible band from contentY to contentY
        // plus the list height.
        if (item->y() + item->height() <= list->property("contentY").toReal() ||
            item->y() >= list->property("contentY").toReal() + list->height())
            continue;
        ++checked;
        ASSERT_LT(index, photos.size());
        EXPECT_EQ(item->property("fileName").toString(), photos[index].fileName) << index;
        EXPECT_EQ(item->property("status").toString(), u"done"_s) << index;
    }
    // At least four rows must have been checked, so the loop cannot pass by checking nothing.
    EXPECT_GE(checked, 4);
}

// Statuses are absent before watching starts. Selecting any one row hides the status area of every
// row in the list. The grid keeps its status badges, and switching views keeps the selection.
TEST_F(MainSectionTest, TheListHidesStatusesWhileSelectingAndTheGridKeepsThem) {
    chooseAlbum();
    const QStringList paths = addPhotos(2);
    show(mainSection);
    EXPECT_FALSE(shown(findIn(row(1), "statusArea"))) << "not started: no status at all";

    startWatching();
    ASSERT_TRUE(waitFor([&] { return shown(findIn(row(1), "statusArea")); }));
    EXPECT_TRUE(shown(findIn(row(1), "uploadingIndicator")));
    EXPECT_TRUE(shown(findIn(row(2), "uploadingIndicator")));

    click(findIn(row(2), "checkMark"));
    EXPECT_FALSE(shown(findIn(row(1), "statusArea")));
    EXPECT_FALSE(shown(findIn(row(2), "statusArea")));

    click("gridViewSwitch");
    ASSERT_TRUE(waitFor([&] { return tile(1) != nullptr && shown(tile(1)); }));
    EXPECT_EQ(section().viewMode(), u"grid"_s);
    EXPECT_EQ(iconName("gridViewSwitch"), u"grid-view-selected"_s);
    EXPECT_EQ(iconName("listViewSwitch"), u"list-unselected"_s);
    EXPECT_EQ(section().selectedCount(), 1);
    EXPECT_TRUE(shown(findIn(tile(1), "statusBadge")));
    EXPECT_TRUE(shown(findIn(tile(2), "statusBadge")));

    // The test does not fix which photo's upload started first, so either tile may be the one
    // showing the uploaded mark.
    finishUploads(1, 0);
    ASSERT_TRUE(waitFor([&] {
        return shown(findIn(tile(1), "uploadedMark")) || shown(findIn(tile(2), "uploadedMark"));
    }));
}

TEST_F(MainSectionTest, GridTilesShareTheRowAtMost296WideAt37To44) {
    addPhotos(5);
    show(mainSection, 1000, 700);
    click("gridViewSwitch");
    ASSERT_TRUE(waitFor([&] { return tile(1) != nullptr && shown(tile(1)); }));
    // 1000 px hold four tiles of 250 px: three of 296 would leave a gap.
    EXPECT_DOUBLE_EQ(tile(1)->width(), 250.0);
    // The tile keeps a 37 by 44 width-to-height ratio: 250 × 44 / 37 ≈ 297.30.
    EXPECT_NEAR(tile(1)->height(), 250.0 * 44 / 37, 0.01);
    // The top edges of tile 5 and tile 4 are mapped to scene coordinates. Tile 5 must end exactly
    // where tile 4 begins.
    const QRectF first = tile(5)->mapRectToScene(QRectF(0, 0, tile(5)->width(), 1));
    const QRectF second = tile(4)->mapRectToScene(QRectF(0, 0, tile(4)->width(), 1));
    EXPECT_DOUBLE_EQ(second.left(), first.right()) << "no gap between tiles";

    click("listViewSwitch");
    ASSERT_TRUE(waitFor([&] { return row(1) != nullptr && shown(row(1)); }));
    EXPECT_EQ(row(1)->height(), 76.0);
}

// The check mark starts invisible and fades in on hover. Outside selection mode, a tap on the tile
// does nothing. Once the mark has selected one photo, a tap on another tile selects it as well.
TEST_F(MainSectionTest, HoveringATileFadesItsCheckMarkInAndATapSelectsOnlyInSelectionMode) {
    addPhotos(2);
    show(mainSection);
    click("gridViewSwitch");
    ASSERT_TRUE(waitFor([&] { return tile(1) != nullptr && shown(tile(1)); }));
    QQuickItem* mark = findIn(tile(1), "checkMark");
    EXPECT_EQ(mark->opacity(), 0.0);

    const QPointF centre = tile(1)->mapToScene(QPointF(tile(1)->width() / 2, 100));
    QTest::mouseMove(window.get(), centre.toPoint());
    // At 50 ms the fade must be part way through, neither at zero nor complete.
    QTest::qWait(50);
    EXPECT_GT(mark->opacity(), 0.0);
    EXPECT_LT(mark->opacity(), 1.0) << "fading in over 150 ms";
    ASSERT_TRUE(waitFor([&] { return mark->opacity() == 1.0; }));

    clickAt(centre);
    EXPECT_EQ(section().selectedCount(), 0) << "outside selection mode a tap does nothing";
    click(mark);
    EXPECT_EQ(section().selectedCount(), 1);
    const QPointF other = tile(2)->mapToScene(QPointF(tile(2)->width() / 2, 100));
    clickAt(other);
    EXPECT_EQ(section().selectedCount(), 2) << "in selection mode the tile toggles";
}

// A selected photo that the watcher removes also leaves the selection and the counts.
TEST_F(MainSectionTest, ASelectedPhotoThatLeavesTheListLeavesTheSelection) {
    const QStringList paths = addPhotos(3);
    show(mainSection);
    section().toggle(paths[0], true);
    section().toggle(paths[1], true);
    settle();
    EXPECT_EQ(text("headerCounts"), u"3 photos / 2 selected"_s);

    syncWait(container->watcher(tabId)->removeFile(paths[0]), 30s);
    ASSERT_TRUE(waitFor([&] { return text("headerCounts") == u"2 photos / 1 selected"_s; }));
    EXPECT_EQ(section().selectedPaths(), QStringList{paths[1]});
}

TEST_F(MainSectionTest, APhotoWhoseFileIsGoneShowsDashesAsItsSize) {
    const QStringList paths = addPhotos(2);
    ASSERT_TRUE(QFile::remove(paths[1]));
    show(mainSection);
    auto sizeOf = [&](int n) { return findIn(row(n), "sizeText")->property("text").toString(); };
    // Both size texts are waited for until they are filled in before either value is compared.
    ASSERT_TRUE(waitFor([&] { return !sizeOf(1).isEmpty() && !sizeOf(2).isEmpty(); }));
    EXPECT_EQ(sizeOf(1), u"2.0 KB"_s);
    EXPECT_EQ(sizeOf(2), u"--"_s);
}

// A failed upload shows the failed mark and a retry button. Retry must start a second upload call
// for the same file.
TEST_F(MainSectionTest, RetryOnAFailedPhotoSendsItAgain) {
    chooseAlbum();
    const QStringList paths = addPhotos(1);
    startWatching();
    show(mainSection);
    finishUploads(0, 1);
    ASSERT_TRUE(waitFor([&] { return shown(findIn(row(1), "retryButton")); }));
    EXPECT_TRUE(shown(findIn(row(1), "failedMark")));

    click(findIn(row(1), "retryButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return uploads->calls.size() == 2; }, 5000));
    EXPECT_EQ(uploads->calls.back().photo.path, paths[0]);
    ASSERT_TRUE(waitFor([&] { return shown(findIn(row(1), "uploadingIndicator")); }));
}

// Ten photos, five done and two failed, leave five remaining: three waiting plus the two failed.
// That gives "Uploading 5 photos" and a fill of 5/10, half the track. Two more done leaves three
// remaining. One more leaves eight done and two failed, and the card hides because nothing waits.
TEST_F(MainSectionTest, TheProgressCardCountsFailedPhotosAsRemainingAndHidesWhenNothingWaits) {
    chooseAlbum();
    addPhotos(10);
    show(mainSection);
    EXPECT_FALSE(shown(find("uploadProgressOverlay"))) << "only while started";
    startWatching();
    finishUploads(5, 2);
    ASSERT_TRUE(waitFor([&] { return shown(find("uploadProgressOverlay")); }));
    EXPECT_EQ(text("uploadProgressText"), u"Uploading 5 photos"_s);
    EXPECT_DOUBLE_EQ(find("uploadProgressFill")->width(), find("uploadProgressTrack")->width() / 2);

    finishUploads(2, 0);
    ASSERT_TRUE(waitFor([&] { return text("uploadProgressText") == u"Uploading 3 photos"_s; }));
    finishUploads(1, 0);
    ASSERT_TRUE(waitFor([&] { return !shown(find("uploadProgressOverlay")); }))
        << "8 done and 2 failed: nothing waits";
}

// Two photos with one done leaves one remaining, named in the singular.
TEST_F(MainSectionTest, TheProgressCardSpeaksOfOnePhotoInTheSingular) {
    chooseAlbum();
    addPhotos(2);
    startWatching();
    show(mainSection);
    finishUploads(1, 0);
    ASSERT_TRUE(waitFor([&] { return text("uploadProgressText") == u"Uploading 1 photo"_s; }));
}

// Three failures show the bar with a count of 3. Closing it keeps it hidden until another failure
// arrives, when it shows the total of 4. The Retry action clears every failed status, and after it
// a single new failure shows the bar counting only 1.
TEST_F(MainSectionTest, TheFailureBarStaysDismissedUntilMoreFailAndRetryResetsIt) {
    chooseAlbum();
    addPhotos(4);
    startWatching();
    show(mainSection);
    finishUploads(0, 3);
    ASSERT_TRUE(waitFor([&] { return shown(find("uploadErrorSnackbar")); }));
    EXPECT_EQ(text("snackbarMessage"), u"3 photos failed to upload"_s);
    EXPECT_EQ(text("snackbarAction"), u"Retry upload"_s);

    click("snackbarClose");
    EXPECT_FALSE(shown(find("uploadErrorSnackbar")));
    finishUploads(0, 1);
    ASSERT_TRUE(waitFor([&] { return shown(find("uploadErrorSnackbar")); }));
    EXPECT_EQ(text("snackbarMessage"), u"4 photos failed to upload"_s);

    click("snackbarAction");
    ASSERT_TRUE(waitFor([&] { return !shown(find("uploadErrorSnackbar")); }));
    for (const UploadTask& task : queue().tasks)
        EXPECT_NE(task.status, UploadStatus::failed);
    finishUploads(0, 1);
    ASSERT_TRUE(waitFor([&] { return shown(find("uploadErrorSnackbar")); }))
        << "after a retry any failure shows the bar at once";
    EXPECT_EQ(text("snackbarMessage"), u"1 photo failed to upload"_s);
}

// Confirming the storage-full dialog opens the change-plan page in the browser exactly once.
// Cancelling closes the dialog without opening anything more.
TEST_F(MainSectionTest, TheStorageFullDialogOpensTheChangePlanPageOrJustCloses) {
    show("StorageFullDialog { objectName: \"storageFull\"; section: host.section }");
    QObject* dialog = findObject("storageFull");
    ASSERT_NE(dialog, nullptr);
    // The dialog is opened through its invokable open method, as no button in this scene opens it.
    QMetaObject::invokeMethod(dialog, "open");
    ASSERT_TRUE(waitFor([&] { return dialog->property("opened").toBool(); }));
    EXPECT_EQ(findIn(dialog, "dialogTitle")->property("text").toString(),
              u"Your storage is full"_s);
    EXPECT_EQ(findIn(dialog, "dialogText")->property("text").toString(),
              u"To continue uploading photos, upgrade your plan for more storage."_s);
    click(findIn(dialog, "dialogConfirmButton"));
    ASSERT_TRUE(waitFor([&] { return !dialog->property("opened").toBool(); }));
    EXPECT_EQ(browser->opened, QStringList{u"https://dashboard.test/dashboard/change-plan"_s});

    QMetaObject::invokeMethod(dialog, "open");
    ASSERT_TRUE(waitFor([&] { return dialog->property("opened").toBool(); }));
    click(findIn(dialog, "dialogCancelButton"));
    ASSERT_TRUE(waitFor([&] { return !dialog->property("opened").toBool(); }));
    EXPECT_EQ(browser->opened.size(), 1);
}

} // namespace
} // namespace zorvek::test
