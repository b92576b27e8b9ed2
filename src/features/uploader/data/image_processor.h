#pragma once

#include "core/async/task.h"
#include "core/imaging/image_work.h"
#include "features/tab/data/detected_file.h"
#include "features/uploader/data/processed_image.h"

#include <QString>

#include <memory>
#include <optional>

namespace zorvek {

// Scales photos down to their album's longest-edge limit and re-encodes them as JPEG, off the UI
// thread, before they are uploaded.
//
// Jobs wait in per-tab queues and are taken one tab at a time in turn; at most workerCount() run
// at once, each holding its photo's bytes. The worker threads ("image-processor-worker-{i}") are
// started together with the first job that needs them and live as long as the processor; each
// makes its ImageWork once with the factory. Jobs go to the workers in strict rotation, whether
// or not the chosen one is busy. A pool that failed to start stays failed: every later job fails
// with the same error.
//
// Application-wide. Destroying the processor fails the jobs still waiting; running jobs finish
// and deliver their results. UI thread only.
class ImageProcessor {
public:
    // `workerCount` absent: defaultWorkerCount().
    explicit ImageProcessor(ImageWorkFactory factory, std::optional<int> workerCount = {});
    ~ImageProcessor();
    ImageProcessor(const ImageProcessor&) = delete;
    ImageProcessor& operator=(const ImageProcessor&) = delete;

    // The photo's new bytes, or nothing when the original file is to be uploaded unchanged
    // (no limit, already within it, not a decodable image, or the image failed to decode).
    // Fails with UnsupportedImageFormatException for HEIC/HEIF names, before touching the file,
    // with FileAccessError when the file cannot be read, and with the start error of a pool that
    // could not be started.
    Task<std::optional<ProcessedImage>> process(QString tabId, DetectedFile photo,
                                                std::optional<int> limit);

    int workerCount() const noexcept;

    // The smaller of the machine's logical processor count and 2, computed once per process.
    static int defaultWorkerCount();

private:
    struct Core;
    std::shared_ptr<Core> m_core;
};

} // namespace zorvek
