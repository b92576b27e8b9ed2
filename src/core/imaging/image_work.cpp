/*
 * Supplies the program's ImageWork: a private class that hands each call straight to its own
 * ImagePipeline, whose buffers live as long as that instance.
 */
#include "core/imaging/image_work.h"

namespace zorvek {

namespace {

class PipelineImageWork final : public ImageWork {
public:
    void resizeForUpload(const QByteArray& bytes, int limit, UploadResizeSteps& steps) override {
        m_pipeline.resizeForUpload(bytes, limit, steps);
    }

    std::optional<QByteArray> makeThumbnail(const QByteArray& bytes, int maxEdge) override {
        return m_pipeline.makeThumbnail(bytes, maxEdge);
    }

private:
    ImagePipeline m_pipeline;
};

} // namespace

std::unique_ptr<ImageWork> createImageWork() {
    return std::make_unique<PipelineImageWork>();
}

} // namespace zorvek
