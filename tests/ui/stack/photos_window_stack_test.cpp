// A tab's photos through the whole window on the local stack, driven through its QML by object
// names: the demo account signs in, picks an album and section, drops a folder onto the window
// and starts; the photos are uploaded and registered, a photo that S3 keeps refusing fails until
// the fault is gone and "Retry upload" sends it, and two selected photos are deleted from the
// tab while the service keeps them.
#include "core/async/sync_wait.h"
#include "core/config/settings_loader.h"
#include "core/local/app_database.h"
#include "core/local/upload_record_dao.h"
#include "features/photos/presentation/photo_list_model.h"
#include "features/photos/presentation/photo_section_view_model.h"
#include "support/s3_front_admin.h"
#include "support/standin_admin.h"
#include "window_stack_fixture.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using nlohmann::json;

const QString harbourRun = u"evt-demo-harbour-run"_s;
const QString harbourStart = u"sec-demo-harbour-run-s1"_s;

class PhotosWindowStackTest : public test::WindowStackFixture {
protected:
    void SetUp() override {
        WindowStackFixture::SetUp();
        if (HasFatalFailure())
            return;
        admin = std::make_unique<test::StandinAdmin>(*stack);
        front = std::make_unique<test::S3FrontAdmin>(*stack);
        // Names no earlier run used: the stand-in and the bucket keep what they were given.
        prefix = u"e2e-%1-"_s.arg(QUuid::createUuid().toString(QUuid::WithoutBraces).left(8));
    }

    void TearDown() override {
        if (front)
            front->clearFaults(objectKey(prefix));
        WindowStackFixture::TearDown();
    }

    static QString objectKey(const QString& fileName) { return u"temp/prod/"_s + fileName; }

    // A small JPEG at `relativePath` under the test's folder; returns its file name.
    QString writePhoto(const QString& relativePath, int hue) {
        const QString path = dir.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage image(480, 320, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(hue, 140, 210));
        EXPECT_TRUE(image.save(path, "JPEG", 90));
        return QFileInfo(path).fileName();
    }

    // Drags the files at `relativePaths` from the system onto the middle of the window and
    // drops them there, as the platform delivers a drag; true when the window took the drop.
    bool dropOntoWindow(const QStringList& relativePaths) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& relative : relativePaths)
            urls.append(QUrl::fromLocalFile(dir.filePath(relative)));
        mime.setUrls(urls);
        const QPoint point(window->width() / 2, window->height() / 2);
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(point, offered, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        QDragMoveEvent move(point, offered, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        window->grabWindow();
        veilSeen = shown(find("dropVeil"));
        QDropEvent drop(point, offered, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        return drop.isAccepted();
    }

    PhotoSectionViewModel* section() const {
        QQuickItem* item = find("mainSection");
        return item ? item->property("section").value<PhotoSectionViewModel*>() : nullptr;
    }
    QStringList shownNames() const {
        QStringList names;
        for (const DetectedFile& photo : section()->photos()->photos())
            names.append(photo.fileName);
        names.sort();
        return names;
    }
    QString pathOf(const QString& fileName) const {
        for (const DetectedFile& photo : section()->photos()->photos())
            if (photo.fileName == fileName)
                return photo.path;
        return QString();
    }

    // The list's delegate of the photo, or nullptr when the list has no row for it. Asked of
    // the view, since the delegates it keeps for reuse stay in the item tree.
    QQuickItem* row(const QString& fileName) const {
        QQuickItem* list = find("photoList");
        const int count = list ? list->property("count").toInt() : 0;
        for (int index = 0; index < count; ++index) {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item),
                                      Q_ARG(int, index));
            if (item && item->objectName() == u"listItem:"_s + fileName)
                return item;
        }
        return nullptr;
    }
    // Whether the photo's row shows `mark` ("uploadedMark", "retryButton", ...).
    bool rowShows(const QString& fileName, const char* mark) const {
        window->grabWindow();
        return shown(findIn(row(fileName), mark));
    }
    QString text(const char* name) const {
        QQuickItem* item = find(name);
        return item ? item->property("text").toString() : QString();
    }

    // The file names the stand-in has registered in the demo account's Harbour Run album.
    QStringList registered(const QStringList& names) {
        const json media = admin->mediaOf(stack->stackValue(u"demo_uid"_s), harbourRun);
        QStringList found;
        for (const json& medium : media) {
            const QString name = QString::fromStdString(medium.value("originalFilename", ""));
            if (names.contains(name) && medium.value("sectionId", "") == harbourStart.toStdString())
                found.append(name);
        }
        found.sort();
        found.removeDuplicates();
        return found;
    }

    QStringList storedPaths(const QString& tabId) const {
        QStringList paths;
        for (const UploadRecord& record :
             syncWait(container->database().uploadRecordDao().getRecordsByTab(tabId), 30s))
            paths.append(record.filePath);
        paths.sort();
        return paths;
    }

    std::unique_ptr<test::StandinAdmin> admin;
    std::unique_ptr<test::S3FrontAdmin> front;
    QString prefix;
    bool veilSeen = false;
};

TEST_F(PhotosWindowStackTest, DropStartRetryAFailedPhotoAndDeleteTwo) {
    signInDemo();
    const QString tabId = dashboard()->activeTabId();
    pickSection(u"harbour"_s, "section:sec-demo-harbour-run-s1");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return stripLabels().value(0) == u"Harbour Run 2025 - Start"_s; }, 10000))
        << stripLabels().join(u", "_s).toStdString();

    // A folder with a photo in a subfolder and a file that is no photo.
    QStringList names = {writePhoto(u"shoot/%1a.jpg"_s.arg(prefix), 10),
                         writePhoto(u"shoot/%1b.jpg"_s.arg(prefix), 120),
                         writePhoto(u"shoot/day2/%1c.jpg"_s.arg(prefix), 240)};
    QFile notes(dir.filePath(u"shoot/notes.txt"_s));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("call the organiser");
    notes.close();
    names.sort();

    ASSERT_TRUE(dropOntoWindow({u"shoot"_s}));
    EXPECT_TRUE(veilSeen) << "the veil shows while the photos are dragged over the window";
    ASSERT_NE(section(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return section()->totalCount() == 3; }, 20000));
    EXPECT_EQ(shownNames(), names) << "the three photos, not the text file";
    EXPECT_FALSE(shown(find("dropVeil")));
    ASSERT_TRUE(waitForItem("headerCounts"));
    EXPECT_EQ(text("headerCounts"), u"3 photos"_s);

    click("onboarding.startUpload");
    for (const QString& name : names)
        EXPECT_TRUE(QTest::qWaitFor([&] { return rowShows(name, "uploadedMark"); }, 90000))
            << name.toStdString() << " turns done";
    EXPECT_EQ(registered(names), names);
    EXPECT_FALSE(shown(find("uploadErrorSnackbar")));

    // S3 refuses every attempt at this photo's object until the fault is cleared, so the
    // client's own retries end in the same refusal and the photo fails.
    const QString refused = writePhoto(u"later/%1d.jpg"_s.arg(prefix), 60);
    front->addFault({{"kind", "error"},
                     {"status", 503},
                     {"code", "SlowDown"},
                     {"key", objectKey(refused).toStdString()}});
    ASSERT_TRUE(dropOntoWindow({u"later/%1d.jpg"_s.arg(prefix)}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowShows(refused, "retryButton"); }, 90000))
        << "the photo fails";
    ASSERT_TRUE(waitForItem("uploadErrorSnackbar", 5000)) << "the failure bar";
    EXPECT_EQ(text("snackbarMessage"), u"1 photo failed to upload"_s);
    EXPECT_EQ(text("snackbarAction"), u"Retry upload"_s);
    const json refusedCalls = front->requests(objectKey(refused));
    const int attempts = std::get<Settings>(loadSettingsFile(stack->configPath)).s3.maxAttempts;
    EXPECT_EQ(refusedCalls.size(), static_cast<size_t>(attempts)) << "every attempt refused";
    ASSERT_FALSE(refusedCalls.empty());
    EXPECT_TRUE(std::all_of(refusedCalls.begin(), refusedCalls.end(),
                            [](const json& call) { return call.value("status", 0) == 503; }));
    EXPECT_TRUE(registered({refused}).isEmpty());

    front->clearFaults(objectKey(refused));
    click("snackbarAction");
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowShows(refused, "uploadedMark"); }, 90000))
        << "the retried photo turns done";
    EXPECT_FALSE(shown(find("uploadErrorSnackbar")));
    EXPECT_EQ(registered({refused}), QStringList{refused});
    names.append(refused);
    names.sort();

    // Two selected photos leave the tab and its store; the service keeps them.
    const QStringList doomed = {names[0], names[2]};
    const QString doomedPaths[] = {pathOf(doomed[0]), pathOf(doomed[1])};
    for (const QString& name : doomed)
        click(findIn(row(name), "checkMark"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return section()->selectedCount() == 2; }, 5000));
    EXPECT_EQ(text("headerCounts"), u"4 photos / 2 selected"_s);
    click("deleteButton");
    QObject* dialog = find("mainSection")->findChild<QObject*>(u"deleteDialog"_s);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->property("opened").toBool(); }, 5000));
    auto* dialogContent = dialog->property("contentItem").value<QQuickItem*>();
    EXPECT_EQ(findIn(dialogContent, "dialogTitle")->property("text").toString(),
              u"Delete photos?"_s);
    click(findIn(dialogContent, "dialogConfirmButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return section()->totalCount() == 2; }, 20000));
    window->grabWindow();
    for (const QString& name : doomed)
        EXPECT_EQ(row(name), nullptr) << name.toStdString() << " left the view";
    EXPECT_EQ(shownNames(), QStringList({names[1], names[3]}));
    EXPECT_EQ(text("headerCounts"), u"2 photos"_s);
    const QStringList stored = storedPaths(tabId);
    EXPECT_EQ(stored.size(), 2);
    for (const QString& path : doomedPaths)
        EXPECT_FALSE(stored.contains(path)) << path.toStdString() << " left the store";
    EXPECT_EQ(registered(doomed), QStringList(doomed)) << "the service keeps them";
    EXPECT_TRUE(QFile::exists(doomedPaths[0])) << "nothing is deleted on disk";
}

} // namespace
} // namespace zorvek
