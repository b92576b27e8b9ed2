#include "core/imaging/jpeg_guard.h"

#include <jerror.h>

namespace zorvek::imaging {

namespace {

JpegGuard& guardOf(j_common_ptr object) {
    return *static_cast<JpegGuard*>(object->client_data);
}

std::string formatted(j_common_ptr object) {
    char text[JMSG_LENGTH_MAX] = {};
    (*object->err->format_message)(object, text);
    return std::string("JPEG: ") + text;
}

// Warnings that mean pixel data was lost or invented: a file cut short (libjpeg would fill the
// rest with grey), entropy data that does not decode, or restart markers out of step. Such an
// image is treated as broken, so the untouched original is uploaded and no preview is made from
// guessed pixels. Other warnings (stray bytes between markers, which some cameras write, an
// unknown JFIF revision, a bad ICC chunk, odd progressive parameters) leave the pixels intact and
// are ignored.
bool losesPixels(int code) {
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
        return true;
    default:
        return false;
    }
}

} // namespace

jpeg_error_mgr* JpegGuard::install(jpeg_common_struct& object) {
    jpeg_std_error(&m_manager);
    m_manager.error_exit = &JpegGuard::onError;
    m_manager.emit_message = &JpegGuard::onMessage;
    m_manager.output_message = &JpegGuard::onOutput;
    object.client_data = this;
    return &m_manager;
}

void JpegGuard::fail(const char* message) {
    m_message = message;
    std::longjmp(m_jump, 1);
}

void JpegGuard::limitScans(jpeg_decompress_struct& object, int maxScans) {
    m_maxScans = maxScans;
    m_progress.progress_monitor = &JpegGuard::onProgress;
    object.progress = &m_progress;
}

void JpegGuard::onError(j_common_ptr object) {
    JpegGuard& guard = guardOf(object);
    guard.m_message = formatted(object);
    std::longjmp(guard.m_jump, 1);
}

void JpegGuard::onMessage(j_common_ptr object, int level) {
    if (level < 0 && losesPixels(object->err->msg_code)) {
        JpegGuard& guard = guardOf(object);
        guard.m_message = formatted(object);
        std::longjmp(guard.m_jump, 1);
    }
}

void JpegGuard::onOutput(j_common_ptr) {
    // Nothing goes to stderr; failures reach the caller as ImagingError.
}

void JpegGuard::onProgress(j_common_ptr object) {
    if (!object->is_decompressor)
        return;
    JpegGuard& guard = guardOf(object);
    const auto* decompress = reinterpret_cast<const jpeg_decompress_struct*>(object);
    if (decompress->input_scan_number > guard.m_maxScans)
        guard.fail("JPEG: too many progressive scans");
}

} // namespace zorvek::imaging
