#pragma once

#include <QString>
#include <QtGlobal>

namespace zorvek {

// One part of an unfinished multipart upload as ListParts reports it.
struct S3ListedPart {
    int partNumber = 0;
    QString etag; // quotes included, as UploadPart answered it
    qint64 size = 0;
};

} // namespace zorvek
