#pragma once

// libjpeg reports errors by calling a function that must not return. Throwing a C++ exception
// from it would unwind through C frames built without unwind tables, so the handler longjmps back
// to guarded(), which then throws. Only libjpeg's own frames and the guarded lambda (which must
// hold nothing with a destructor) are skipped; the jpeg object stays valid for destruction.

#include "core/imaging/image_pipeline.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <string>

namespace zorvek::imaging {

class JpegGuard {
public:
    // Installs the handlers on a compress or decompress object (before jpeg_create_*).
    jpeg_error_mgr* install(jpeg_common_struct& object);

    template <typename Body>
    void guarded(Body&& body) {
        if (setjmp(m_jump) != 0)
            throw ImagingError(m_message);
        body();
    }

    // Fails the current guarded call from a libjpeg callback, with `message`.
    [[noreturn]] void fail(const char* message);

    // Stops a progressive file whose number of scans is beyond any real encoder's (each scan
    // makes the decoder walk the whole coefficient buffer again, so a forged file with
    // thousands of tiny scans would keep a worker busy for minutes).
    void limitScans(jpeg_decompress_struct& object, int maxScans);

private:
    static void onError(j_common_ptr object);
    static void onMessage(j_common_ptr object, int level);
    static void onOutput(j_common_ptr object);
    static void onProgress(j_common_ptr object);

    jpeg_error_mgr m_manager{};
    jpeg_progress_mgr m_progress{};
    int m_maxScans = 0;
    std::jmp_buf m_jump{};
    std::string m_message;
};

} // namespace zorvek::imaging
