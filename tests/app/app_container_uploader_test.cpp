/*
 * Checks that AppContainer gives each tab one shared UploaderController registered with the
 * container's UploadSlotCoordinator. The test runs against a temporary directory tree and inserts
 * the tab row first. The queue then uploads through the injected ManualPhotoUploader to the album
 * named by the row's eventTarget, and dispose ends the queue and unregisters the tab.
 */
#include "core/async/sync_wait.h"
#include "core/local/app_database.h"
#include "core/local/tab_dao.h"
#include "features/app_container/app_container.h"
#include "features/uploader/uploader_fakes.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The container's upload queues: real controllers on the container's own coordinator and store,
// with the photo upload and the album settings replaced.
TEST(AppContainerUploaderTest, EachTabGetsAnUploadQueueOnTheSharedSlotsUntilItIsClosed) {
    QTemporaryDir root;
    const AppPaths paths{.documents = root.filePath(u"Documents"_s),
                         .temp = root.filePath(u"tmp"_s),
                         .data = root.filePath(u"data"_s)};
    QDir().mkpath(*paths.documents);
    auto uploads = std::make_unique<test::ManualPhotoUploader>();
    auto albumSettings = std::make_unique<test::ScriptedAlbumSettings>();
    // The reference is taken before the unique_ptr moves into the overrides, so the test can still
    // read and finish the fake's calls once the container owns it.
    test::ManualPhotoUploader& uploader = *uploads;
    AppContainer::Overrides overrides;
    overrides.photoUploader = std::move(uploads);
    overrides.albumSettingsSource = std::move(albumSettings);
    AppContainer container(Settings{}, paths, std::move(overrides));

    // The eventTarget "album-1" is what the upload below must carry as its album id.
    TabsCompanion tab{.tabId = u"tab-1"_s,
                      .accountId = u"account"_s,
                      .eventTarget = u"album-1"_s,
                      .createdAt = qint64{1}};
    syncWait(container.database().tabDao().insertTab(std::move(tab)), 30s);

    const std::shared_ptr<UploaderController> queue = container.uploader(u"tab-1"_s);
    // Asking again for the same tab returns the same shared controller rather than building a
    // second one.
    EXPECT_EQ(container.uploader(u"tab-1"_s), queue);
    UploadSlotCoordinator& coordinator = container.uploadSlotCoordinator();
    EXPECT_TRUE(coordinator.isRegistered(u"tab-1"_s));

    queue->enqueue(DetectedFile{.path = root.filePath(u"a.jpg"_s), .fileName = u"a.jpg"_s});
    // The upload starts asynchronously, so the test polls for up to 10 seconds until the fake has
    // seen exactly one call.
    ASSERT_TRUE(QTest::qWaitFor([&] { return uploader.calls.size() == 1; }, 10000));
    EXPECT_EQ(uploader.calls[0].albumId, u"album-1"_s);
    EXPECT_EQ(uploader.calls[0].maxDimension, 1200);
    // The running upload holds one of the tab's slots on the shared coordinator.
    EXPECT_EQ(coordinator.activeCount(u"tab-1"_s), 1);

    // Closing the tab ends its queue; the tab's next use makes a new one.
    container.dispose(u"tab-1"_s);
    EXPECT_TRUE(queue->isDisposed());
    EXPECT_FALSE(coordinator.isRegistered(u"tab-1"_s));
    const std::shared_ptr<UploaderController> reopened = container.uploader(u"tab-1"_s);
    EXPECT_NE(reopened, queue);
    EXPECT_TRUE(coordinator.isRegistered(u"tab-1"_s));

    // Finishing the old upload after dispose still frees its slot, but the disposed queue's task
    // stays at uploading, so a disposed controller does not record the result.
    uploader.succeed(uploader.calls[0].photo.path);
    EXPECT_TRUE(QTest::qWaitFor([&] { return coordinator.activeTotal() == 0; }, 10000));
    EXPECT_EQ(queue->state().tasks.at(0).status, UploadStatus::uploading);
    syncWait(container.database().close(), 30s);
}

} // namespace
} // namespace zorvek
