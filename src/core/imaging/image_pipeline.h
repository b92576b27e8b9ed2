#pragma once

#include <QByteArray>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace zorvek {

// Data that was recognised as an image but could not be decoded, scaled or encoded (a truncated
// JPEG, broken EXIF offsets, a header that claims more pixels than the pipeline accepts).
class ImagingError : public std::runtime_error {
public:
    explicit ImagingError(const std::string& message)
        : std::runtime_error(message) {}
};

// What one upload resize got to, filled in as the steps happen so that a caller can log each
// step in order, also when a later step throws.
struct UploadResizeSteps {
    bool decodable = false; // a decoder recognised the data and yielded an image
    int width = 0;          // stored pixel dimensions, before orientation
    int height = 0;
    bool withinLimit = false;    // width <= limit and height <= limit: the original is kept
    bool hadOrientation = false; // IFD0 Orientation present and not 1
    int newWidth = 0;            // upright, scaled dimensions
    int newHeight = 0;
    std::optional<QByteArray> jpeg; // the re-encoded photo; absent means upload the original
};

// Decoding, orienting, nearest-neighbour scaling and JPEG encoding of one photo at a time.
// One instance per worker thread: it keeps its buffers between photos, so it is not shared
// between threads.
class ImagePipeline {
public:
    ImagePipeline();
    ~ImagePipeline();
    ImagePipeline(const ImagePipeline&) = delete;
    ImagePipeline& operator=(const ImagePipeline&) = delete;

    // The upload resize: upright, longer edge scaled to `limit` (nearest-neighbour), baseline
    // JPEG of quality 92 carrying the source's EXIF (Orientation set to 1) and ICC profile.
    // Fills `steps` as it goes; throws ImagingError when a recognised image fails.
    void resizeForUpload(const QByteArray& bytes, int limit, UploadResizeSteps& steps);

    // A preview: upright, longer edge min(edge, maxEdge), JPEG of quality 80. Absent when no
    // decoder recognises the data; throws ImagingError when a recognised image fails.
    std::optional<QByteArray> makeThumbnail(const QByteArray& bytes, int maxEdge = 512);

private:
    struct Buffers;
    std::unique_ptr<Buffers> m_buffers;
};

} // namespace zorvek
