#pragma once

#include <QString>

namespace zorvek {

// One uploaded part of a multipart upload, as CompleteMultipartUpload names it.
struct S3CompletedPart {
    int partNumber = 0;
    QString etag; // as UploadPart answered it, quotes included
};

} // namespace zorvek
