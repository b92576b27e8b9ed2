/*
 * Tests the DropTarget QML item and its view model. Drag events are built by hand and sent
 * straight to the fixture's window. A drag is accepted and the veil shown only while a tab id is
 * set. A drop hands every local path to that tab's watcher, which keeps only the image files,
 * searching folders as well. A separate test checks _extractPaths directly.
 */
#include "features/watcher/controller/watcher_controller.h"
#include "photo_section_fixture.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>

namespace zorvek::test {
namespace {

using namespace Qt::StringLiterals;

// The drop target covers the whole frame above a mouse area that counts its clicks, so a test can
// check that clicks pass through the veil.
const QByteArray dropTargetOverFrame = R"(
DropTarget {
    anchors.fill: parent
    viewModel: host.drop
    MouseArea {
        property int clicks: 0
        objectName: "underneath"
        anchors.fill: parent
        onClicked: clicks++
    }
})";

// Drags from the system, delivered to the window as the platform delivers them.
class DropTargetTest : public PhotoSectionFixture {
protected:
    // The drag carries a folder, two loose files and a remote URL. Inside the folder are a.jpg,
    // sub/b.png and notes.txt. The expected result is a.jpg, b.png and c.JPG: the folder is
    // searched into sub, the .txt files and the remote URL are dropped, and the uppercase
    // extension still counts as an image.
    void SetUp() override {
        PhotoSectionFixture::SetUp();
        QDir().mkpath(dir.filePath(u"drop/folder/sub"_s));
        for (const QString& name : {u"drop/folder/a.jpg"_s, u"drop/folder/sub/b.png"_s,
                                    u"drop/folder/notes.txt"_s, u"drop/c.JPG"_s, u"drop/d.txt"_s})
            writeFile(dir.filePath(name));
        mime.setUrls({QUrl::fromLocalFile(dir.filePath(u"drop/folder"_s)),
                      QUrl::fromLocalFile(dir.filePath(u"drop/c.JPG"_s)),
                      QUrl::fromLocalFile(dir.filePath(u"drop/d.txt"_s)),
                      QUrl(u"https://example.com/e.jpg"_s)});
    }
    // Being a void helper, a failed ASSERT here returns only from writeFile, not from SetUp.
    static void writeFile(const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("bytes");
    }

    // Each returns whether the window accepted the event, and sets `action` to its answer.
    bool enter(Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction) {
        // sendEvent delivers the event synchronously, so the accepted flag and drop action can be
        // read as soon as it returns.
        QDragEnterEvent event(point, offered, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &event);
        action = event.dropAction();
        return event.isAccepted();
    }
    bool move(Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction) {
        QDragMoveEvent event(point, offered, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &event);
        action = event.dropAction();
        return event.isAccepted();
    }
    void leave() {
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(window.get(), &event);
    }
    // A drop records no action, only whether it was accepted.
    bool drop(Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction) {
        QDropEvent event(point, offered, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &event);
        return event.isAccepted();
    }
    // The watcher state may have no value yet, which gives an empty list. The names are sorted, so
    // comparisons do not depend on the order of discovery.
    QStringList tabPhotos() const {
        QStringList names;
        if (const WatcherState* state = container->watcher(tabId)->state().value())
            for (const DetectedFile& file : state->files)
                names.append(file.fileName);
        names.sort();
        return names;
    }
    bool veilShown() const { return shown(find("dropVeil")); }

    QMimeData mime;
    // The point at which every event is delivered, inside the frame the drop target covers.
    QPoint point{200, 150};
    Qt::DropAction action = Qt::IgnoreAction;
};

// With no tab id set, enter, move and drop are all refused. The 300 ms wait gives any late
// handling a chance to add photos before the empty check.
TEST_F(DropTargetTest, WithoutAnOpenTabADropIsRefusedAndNoVeilShows) {
    show(dropTargetOverFrame);
    EXPECT_FALSE(enter());
    EXPECT_FALSE(veilShown());
    EXPECT_FALSE(move());
    EXPECT_FALSE(drop());
    QTest::qWait(300);
    EXPECT_TRUE(tabPhotos().isEmpty());
}

TEST_F(DropTargetTest, ADropHandsEveryPathToTheTabWhichKeepsThePhotos) {
    dropTarget().setTabId(tabId);
    show(dropTargetOverFrame);
    EXPECT_TRUE(enter());
    EXPECT_TRUE(veilShown());
    EXPECT_EQ(find("dropVeilText")->property("text").toString(),
              u"Drop files anywhere to upload"_s);
    EXPECT_TRUE(move());
    // The default offer allows copy and move, and copy is chosen. When only move is offered, move
    // is taken.
    EXPECT_EQ(action, Qt::CopyAction);
    EXPECT_TRUE(move(Qt::MoveAction));
    EXPECT_EQ(action, Qt::MoveAction) << "a move when the source offers no copy";

    // The veil takes no pointer input.
    click("underneath");
    EXPECT_EQ(find("underneath")->property("clicks").toInt(), 1);

    // A move before the drop follows the order of events in a real drag.
    EXPECT_TRUE(move());
    EXPECT_TRUE(drop());
    EXPECT_FALSE(veilShown());
    // Waits for three files, the images out of the five on disk. The failure message lists what
    // the tab holds.
    ASSERT_TRUE(waitFor([&] { return tabPhotos().size() == 3; }))
        << tabPhotos().join(u", ").toStdString();
    EXPECT_EQ(tabPhotos(), QStringList({u"a.jpg"_s, u"b.png"_s, u"c.JPG"_s}));
}

TEST_F(DropTargetTest, LeavingTheWindowOrClosingTheLastTabTakesTheVeilAway) {
    dropTarget().setTabId(tabId);
    show(dropTargetOverFrame);
    ASSERT_TRUE(enter());
    ASSERT_TRUE(veilShown());
    leave();
    // Rendering a frame lets the scene apply the change before the veil is checked.
    window->grabWindow();
    EXPECT_FALSE(veilShown());

    ASSERT_TRUE(enter());
    // Clearing the tab id during a drag hides the veil and refuses the moves that follow.
    dropTarget().setTabId(QString());
    window->grabWindow();
    EXPECT_FALSE(veilShown());
    EXPECT_FALSE(move());
}

// Only local-file URLs become paths, in their original order and with native separators. The
// remote URL and the empty URL are dropped.
TEST(DropTargetPaths, OnlyLocalFileReferencesBecomePathsInItemOrder) {
    const QStringList paths = DropTargetViewModel::_extractPaths(
        {QUrl::fromLocalFile(u"/shoot/b.jpg"_s), QUrl(u"https://example.com/a.jpg"_s), QUrl(),
         QUrl::fromLocalFile(u"/shoot/a"_s)});
    EXPECT_EQ(paths, QStringList({QDir::toNativeSeparators(u"/shoot/b.jpg"_s),
                                  QDir::toNativeSeparators(u"/shoot/a"_s)}));
}

} // namespace
} // namespace zorvek::test
