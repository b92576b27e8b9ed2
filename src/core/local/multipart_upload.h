#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace zorvek {

// A part of a recorded multipart upload that the bucket has acknowledged.
struct MultipartUploadPart {
    int partNumber = 0;
    QString etag; // as UploadPart answered it, quotes included
};

// A multipart upload the program started and has not yet completed or aborted, as recorded in
// "multipart_uploads" with its parts in "multipart_upload_parts". The source file's size and
// modification time tell whether a later run may continue it.
struct MultipartUpload {
    QString uploadId;
    QString tabId;
    QString filePath; // the photo's path in the tab
    QString objectKey;
    qint64 sourceSize = 0;
    qint64 sourceModifiedAt = 0;      // milliseconds since the epoch
    qint64 startedAt = 0;             // milliseconds since the epoch
    QList<MultipartUploadPart> parts; // in part order
};

// A multipart upload about to be started, recorded before CreateMultipartUpload is sent and
// replaced by its MultipartUpload once S3 has given the id, in "multipart_upload_starts". One that
// remains was cut off in between: the bucket may hold an upload of `objectKey` that no record
// names.
struct MultipartUploadStart {
    QString startId; // made by the program; never an S3 upload id
    QString tabId;
    QString filePath;
    QString objectKey;
    qint64 startedAt = 0; // milliseconds since the epoch, taken before the request went out
};

} // namespace zorvek
