#pragma once

#include "core/imaging/image_pipeline.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>

namespace zorvek {

// The pixel work of one worker thread, as the image processor and the thumbnail service see it.
// Each worker makes its own instance once, when it starts, and keeps it (its buffers are reused
// between photos); an instance is never used by two threads.
class ImageWork {
public:
    ImageWork() = default;
    virtual ~ImageWork() = default;
    ImageWork(const ImageWork&) = delete;
    ImageWork& operator=(const ImageWork&) = delete;

    // See ImagePipeline::resizeForUpload: fills `steps` as it goes, throws ImagingError when a
    // recognised image fails.
    virtual void resizeForUpload(const QByteArray& bytes, int limit, UploadResizeSteps& steps) = 0;

    // See ImagePipeline::makeThumbnail: absent when no decoder recognises the data, throws
    // ImagingError when a recognised image fails.
    virtual std::optional<QByteArray> makeThumbnail(const QByteArray& bytes, int maxEdge) = 0;
};

// Makes one ImageWork per worker thread; called on that thread. Returning null or throwing
// means the worker cannot start.
using ImageWorkFactory = std::function<std::unique_ptr<ImageWork>()>;

// The program's ImageWork, over ImagePipeline.
std::unique_ptr<ImageWork> createImageWork();

} // namespace zorvek
