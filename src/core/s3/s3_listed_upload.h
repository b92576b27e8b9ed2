#pragma once

#include <QDateTime>
#include <QString>

namespace zorvek {

// An unfinished multipart upload of the bucket as ListMultipartUploads reports it.
struct S3ListedUpload {
    QString key;
    QString uploadId;
    QDateTime initiated; // UTC
};

} // namespace zorvek
