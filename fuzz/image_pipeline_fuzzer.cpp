// Any bytes through both entry points of the pipeline: they end in a JPEG, in "not an image" or
// in ImagingError, never in a crash, a leak or a hang.
#include "core/imaging/image_pipeline.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One instance for the whole run, as a worker keeps one: buffers reused between inputs are
    // part of what is fuzzed.
    static zorvek::ImagePipeline pipeline;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        zorvek::UploadResizeSteps steps;
        pipeline.resizeForUpload(bytes, 24, steps);
        if (steps.jpeg && steps.jpeg->isEmpty())
            __builtin_trap();
    } catch (const zorvek::ImagingError&) {
    }
    try {
        (void)pipeline.makeThumbnail(bytes, 40);
    } catch (const zorvek::ImagingError&) {
    }
    return 0;
}
