// The image processor and the thumbnail service on the program's own ImageWork: real JPEG bytes
// in, real JPEG bytes (or files) out.
#include "core/async/sync_wait.h"
#include "core/imaging/image_work.h"
#include "features/uploader/data/image_processor.h"
#include "features/watcher/data/thumbnail_service.h"
#include "support/log_lines.h"
#include "support/qt_printers.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

// Each test gets two temporary folders of its own, one for the photos it writes and one given to
// ThumbnailService as its temp path; both go when the fixture is destroyed.
class RealImageWorkTest : public ::testing::Test {
protected:
    // A JPEG of the given size written by Qt's own encoder, so nothing of ours made it.
    QString jpegPhoto(const QString& name, int width, int height) {
        // A single solid colour is enough for size checks; EXPECT_TRUE rather than ASSERT_TRUE on
        // the save, because gtest's ASSERT macros only compile in functions returning void.
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        const QString path = m_photos.filePath(name);
        EXPECT_TRUE(image.save(path, "JPEG", 90));
        return path;
    }

    QTemporaryDir m_photos;
    QTemporaryDir m_temp;
};

// The longer edge goes to the limit and the other keeps the ratio: 6000 becomes 2400, a factor of
// 0.4, so 4000 becomes 1600.
TEST_F(RealImageWorkTest, UploadResizeScalesTheLongerEdgeToTheLimit) {
    test::LogLines log(u"ImageProcessor"_s);
    ImageProcessor processor(createImageWork);
    const QString path = jpegPhoto(u"IMG_0001.jpg"_s, 6000, 4000);
    auto task = processor.process(u"tab"_s,
                                  DetectedFile{.path = path, .fileName = u"IMG_0001.jpg"_s}, 2400);
    const auto result = syncWait(std::move(task), 60s);

    ASSERT_TRUE(result.has_value());
    const QImage resized = QImage::fromData(result->bytes, "JPEG");
    EXPECT_EQ(resized.size(), QSize(2400, 1600));
    // The exact log line is part of the contract, including the orientation flag, which is false
    // for an image Qt wrote without orientation data.
    EXPECT_TRUE(
        log.contains(u"\"IMG_0001.jpg\": resized 6000x4000 -> 2400x1600 (hadOrientation=false)"_s));
}

// Same 512 limit on the longer edge as the upload resize, but a photo already under it keeps its
// size.
TEST_F(RealImageWorkTest, ThumbnailsAreCachedAtMost512PixelsAndNeverEnlarged) {
    ThumbnailService service(AppPaths{.temp = m_temp.path()}, createImageWork);
    const struct {
        QString name;
        QSize stored;
        QSize thumbnail;
    } cases[] = {
        {u"portrait.jpg"_s, {3000, 4000}, {384, 512}},
        {u"small.jpg"_s, {300, 200}, {300, 200}},
    };
    // Portrait 3000x4000: the 4000 edge goes to 512, a factor of 0.128, so 3000 becomes 384; small
    // 300x200 is under 512 and stays as it is.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString photo = jpegPhoto(c.name, c.stored.width(), c.stored.height());
        auto task = service.getOrCreate(u"tab"_s, photo);
        const auto thumbnail = syncWait(std::move(task), 60s);
        ASSERT_TRUE(thumbnail.has_value());
        // The task's result is the cache path itself, so callers can load the thumbnail from it.
        EXPECT_EQ(*thumbnail, service.cacheFileFor(photo));
        EXPECT_EQ(QImage(*thumbnail).size(), c.thumbnail);
    }
}

TEST_F(RealImageWorkTest, ATruncatedPhotoGetsNoThumbnailAndNoCacheFile) {
    ThumbnailService service(AppPaths{.temp = m_temp.path()}, createImageWork);
    const QString photo = jpegPhoto(u"cut.jpg"_s, 800, 600);
    QFile file(photo);
    // Cutting the file to a third leaves JPEG data that can't be decoded; the service must give
    // nullopt and leave no partial file in its cache.
    ASSERT_TRUE(file.resize(file.size() / 3));

    auto task = service.getOrCreate(u"tab"_s, photo);
    EXPECT_EQ(syncWait(std::move(task), 60s), std::nullopt);
    EXPECT_FALSE(QFile::exists(service.cacheFileFor(photo)));
}

} // namespace
} // namespace zorvek
