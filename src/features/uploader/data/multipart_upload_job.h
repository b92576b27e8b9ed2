#pragma once

#include "core/async/task.h"
#include "core/local/multipart_upload.h"
#include "core/logging/log.h"
#include "features/uploader/data/temp_file_uploader.h"
#include "features/uploader/data/upload_progress.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace zorvek {

class MultipartLedger;
class S3Client;
class WorkerPool;

// One multipart upload of a photo's bytes: parts of `partSize` bytes, sent one at a time, each a
// view of the same buffer, then the completion.
//
// With `previous` (an upload an earlier run recorded for the same photo), the parts the bucket
// lists for it are checked first: each listed part's MD5, taken from the bytes just made again,
// must equal its ETag, and the store's ETag of the part, where it recorded one, must agree. Then
// the upload goes on from its first missing part. An upload the bucket no longer knows is
// started afresh; one with any difference is aborted, then started afresh.
//
// With a ledger every step is recorded as soon as S3 has acknowledged it, and the start before
// CreateMultipartUpload goes out. A failed part or completion aborts the upload (best effort) and
// the first failure is what the caller sees; a failed CreateMultipartUpload leaves nothing to
// abort in this run.
struct MultipartUploadJob {
    S3Client& client;
    QString key;
    std::shared_ptr<const QByteArray> data;
    qsizetype partSize = 0;
    UploadProgress progress;
    Log log;
    WorkerPool& checksums;
    std::shared_ptr<MultipartLedger> ledger; // may be null: nothing is recorded
    std::optional<UploadSource> source;      // needed to record
    std::optional<MultipartUpload> previous;

    Task<void> run();

private:
    // CreateMultipartUpload, recorded around; the new upload's id.
    Task<QString> create();
};

} // namespace zorvek
