#pragma once

#include "features/app_container/app_container.h"
#include "features/photos/presentation/drop_target_view_model.h"
#include "features/photos/presentation/photo_section_view_model.h"
#include "features/uploader/uploader_fakes.h"

#include <QByteArray>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace zorvek::test {

// Opens web pages into a list instead of a browser.
class RecordingBrowser final : public Browser {
public:
    QStringList opened;

protected:
    bool launch(const QUrl& url) override {
        opened.append(url.toString());
        return true;
    }
};

// A signed-in account with one tab on a container of the test's own (real store, watcher and
// upload queue; uploads end when the test says so), and QML shown in a window of its own.
class PhotoSectionFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Gives the tab an album, so that its photos can be uploaded.
    void chooseAlbum();
    // Photo files in the test's folder, dropped on the tab and imported; in drop order.
    QStringList addPhotos(int count);
    void startWatching();
    // The view model, made on first use.
    PhotoSectionViewModel& section();
    // The window-wide drop target, made on first use.
    DropTargetViewModel& dropTarget();
    // `body` is placed in a Window whose `section` and `drop` hold the view models.
    void show(const QByteArray& body, int width = 1000, int height = 700);
    // Lets the view model fold in the latest states and the window draw them.
    void settle();
    // Waits (up to 5 s) until `done`, letting the window draw in between.
    bool waitFor(const std::function<bool()>& done);

    QQuickItem* find(const char* objectName) const;
    // A descendant of `parent` (an item or a popup), by objectName.
    static QQuickItem* findIn(const QObject* parent, const char* objectName);
    QObject* findObject(const char* objectName) const;
    void click(QQuickItem* item) const;
    void click(const char* objectName) const { click(find(objectName)); }
    void clickAt(QPointF scenePoint) const;
    // Is the item and every item above it visible?
    static bool shown(const QQuickItem* item);

    QTemporaryDir dir;
    QString tabId;
    ManualPhotoUploader* uploads = nullptr;
    RecordingBrowser* browser = nullptr;
    std::unique_ptr<AppContainer> container;
    std::unique_ptr<PhotoSectionViewModel> viewModel;
    std::unique_ptr<DropTargetViewModel> dropViewModel;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    int photoNumber = 0;
};

} // namespace zorvek::test
