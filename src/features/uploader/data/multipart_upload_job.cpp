/*
 * Runs one multipart upload for MultipartUploadJob. run() first checks an earlier run's upload
 * against the bucket's part list and the bytes now in memory, and keeps it or aborts it. When
 * nothing was kept it makes a new upload through create(), sends the missing parts in order as
 * slices of the shared buffer, and completes. create() wraps CreateMultipartUpload between the
 * ledger's recordStart and started or startFailed, so a crash in between leaves a recorded start.
 * Once an upload exists, any failure goes through an abort and is then rethrown unchanged.
 */
#include "features/uploader/data/multipart_upload_job.h"

#include "core/async/worker_pool.h"
#include "core/s3/byte_slice.h"
#include "core/s3/s3_client.h"
#include "features/uploader/data/multipart_ledger.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <algorithm>

namespace zorvek {

using namespace Qt::StringLiterals;

namespace {

// Strips quotes and outer spaces and lowers the case, so a quoted listed ETag and a stored or
// hashed one compare equal: "\"9E10\" " becomes "9e10".
QString bareEtag(QString etag) {
    return etag.remove(u'"').trimmed().toLower();
}

// One listed part to verify: the place and length of its bytes in the buffer, and the ETag the
// bucket listed for it.
struct PartCheck {
    int partNumber = 0;
    qint64 offset = 0;
    qint64 length = 0;
    QString etag;
};

// Whether every listed part holds exactly the bytes at its place in `data`. Worker thread.
bool partsMatch(const QByteArray& data, const QList<PartCheck>& parts) {
    for (const PartCheck& part : parts) {
        // A part of zero length, or one reaching past the buffer, fails before hashing, so the
        // view never reads outside `data`.
        if (part.length <= 0 || part.offset + part.length > data.size())
            return false;
        const QByteArray md5 = QCryptographicHash::hash(
            QByteArrayView(data.constData() + part.offset, part.length), QCryptographicHash::Md5);
        // The check takes a part's ETag to be the hex MD5 of its bytes; any other ETag form fails
        // the match.
        if (QString::fromLatin1(md5.toHex()) != bareEtag(part.etag))
            return false;
    }
    return true;
}

bool isNoSuchUpload(const S3Error& error) {
    // S3's error code for an upload id the bucket does not know; here it means the earlier upload
    // is gone.
    return error.code() == u"NoSuchUpload";
}

// Only S3's refusal of the request itself says that it made no upload.
bool isRefusal(const std::exception_ptr& failure) {
    // Rethrows only to inspect the type. A service error with a 4xx status, such as 403, counts as
    // a refusal. A 5xx, a transport error or any non-S3 exception does not, because the request
    // may still have made an upload whose answer was lost.
    try {
        std::rethrow_exception(failure);
    } catch (const S3Error& error) {
        const std::optional<int> status = error.httpStatus();
        return error.kind() == S3Error::Kind::service && status && *status >= 400 && *status < 500;
    } catch (...) {
        return false;
    }
}

} // namespace

Task<QString> MultipartUploadJob::create() {
    // Recording needs both a ledger and a source. The start record is awaited before the request,
    // so the store names the start before the bucket can hold its upload.
    const bool recorded = ledger && source;
    QString startId;
    if (recorded) {
        Task<QString> recording = ledger->recordStart(*source, key);
        startId = co_await std::move(recording);
    }
    QString uploadId;
    try {
        Task<QString> creating = client.createMultipartUpload(key);
        uploadId = co_await std::move(creating);
    } catch (...) {
        // The ledger learns whether S3 refused; the original exception then goes on to run().
        if (recorded)
            ledger->startFailed(startId, key, isRefusal(std::current_exception()));
        throw;
    }
    if (recorded)
        ledger->started(MultipartUpload{.uploadId = uploadId,
                                        .tabId = source->tabId,
                                        .filePath = source->path,
                                        .objectKey = key,
                                        .sourceSize = source->size,
                                        .sourceModifiedAt = source->modifiedAt,
                                        .startedAt = QDateTime::currentMSecsSinceEpoch()},
                        startId);
    co_return uploadId;
}

Task<void> MultipartUploadJob::run() {
    const qsizetype size = data->size();
    QString uploadId;
    QList<S3CompletedPart> parts;

    if (previous) {
        Task<std::optional<QList<S3CompletedPart>>> checking =
            [](MultipartUploadJob& job) -> Task<std::optional<QList<S3CompletedPart>>> {
            const MultipartUpload& upload = *job.previous;
            // A source that changed since the recovery looked is never continued.
            if (upload.sourceSize < 0)
                co_return std::nullopt;
            QList<S3ListedPart> listed;
            try {
                Task<QList<S3ListedPart>> listing = job.client.listParts(job.key, upload.uploadId);
                listed = co_await std::move(listing);
            } catch (const S3Error& error) {
                // The bucket has dropped the upload, so a new one is started. Any other listing
                // error leaves run() before an upload is created, so nothing is aborted.
                if (isNoSuchUpload(error))
                    co_return std::nullopt;
                throw;
            }
            // The parts 1..n the bucket holds without a gap; anything after the first missing
            // one is sent again.
            QList<PartCheck> checks;
            for (const S3ListedPart& part : listed) {
                // Part n starts at (n−1)·partSize; with 5,242,880-byte parts, part 3 starts at
                // 10,485,760. The cast comes before the multiply so that the product is a 64-bit
                // value.
                const qint64 offset = static_cast<qint64>(part.partNumber - 1) * job.partSize;
                checks.append(PartCheck{.partNumber = part.partNumber,
                                        .offset = offset,
                                        .length = part.size,
                                        .etag = part.etag});
                // Each part is full except the last. For a 12 MiB buffer, part 3 must hold 2 MiB.
                // A part listed past the buffer's end gets a negative expected size, so no listed
                // size can match.
                const qint64 expected = std::min<qint64>(job.partSize, job.data->size() - offset);
                if (part.size != expected)
                    co_return std::nullopt;
                for (const MultipartUploadPart& recorded : upload.parts)
                    if (recorded.partNumber == part.partNumber &&
                        bareEtag(recorded.etag) != bareEtag(part.etag))
                        co_return std::nullopt;
            }
            Task<bool> comparing =
                job.checksums.run([data = job.data, checks] { return partsMatch(*data, checks); });
            if (!co_await std::move(comparing))
                co_return std::nullopt;
            QList<S3CompletedPart> done;
            // Keeps only the unbroken run from part 1. If parts 1, 2 and 4 are listed, parts 1 and
            // 2 are kept, and sending resumes at 3; part 4 is then uploaded again under the same
            // number.
            for (const S3ListedPart& part : listed) {
                if (part.partNumber != done.size() + 1)
                    break;
                done.append(S3CompletedPart{.partNumber = part.partNumber, .etag = part.etag});
            }
            co_return done;
        }(*this);
        const std::optional<QList<S3CompletedPart>> kept = co_await std::move(checking);
        if (kept) {
            uploadId = previous->uploadId;
            parts = *kept;
            if (ledger)
                ledger->resumed(uploadId);
            log.info(u"multipart upload continued: key=%1 from part %2 of %3"_s.arg(
                key, QString::number(parts.size() + 1),
                QString::number((size + partSize - 1) / partSize)));
        } else {
            log.info(u"multipart upload of an earlier run does not match the photo; aborted and "
                     u"started afresh: key=%1"_s.arg(key));
            if (ledger) {
                // The result is ignored: a new upload is started whether or not the abort
                // succeeded.
                Task<bool> aborting = ledger->abort(client, key, previous->uploadId);
                co_await std::move(aborting);
            }
        }
    }

    // An empty id means nothing was kept, so a new upload is needed.
    if (uploadId.isEmpty()) {
        Task<QString> creating = create();
        uploadId = co_await std::move(creating);
    }

    std::exception_ptr failure;
    try {
        // Kept parts are always full parts 1..n, so the bytes already sent are their count ×
        // partSize. Progress is reported at once, so a continued upload does not start from zero.
        qsizetype sent = static_cast<qsizetype>(parts.size()) * partSize;
        qint64 lastLogged = -1;
        if (sent > 0 && progress)
            progress(static_cast<double>(sent) / static_cast<double>(size));
        // Part numbers continue after the kept ones, and only the last part is shorter: 12 MiB
        // goes as 5, 5 and 2 MiB.
        for (int partNumber = static_cast<int>(parts.size()) + 1; sent < size; ++partNumber) {
            const qsizetype length = std::min(partSize, size - sent);
            Task<QString> uploading =
                client.uploadPart(key, uploadId, partNumber, ByteSlice(data, sent, length));
            const QString etag = co_await std::move(uploading);
            // Each part is recorded as soon as S3 returns its ETag, so a crash after it loses no
            // acknowledged part.
            if (ledger)
                ledger->partDone(uploadId, partNumber, etag);
            parts.append(S3CompletedPart{.partNumber = partNumber, .etag = etag});
            sent += length;
            if (progress)
                progress(static_cast<double>(sent) / static_cast<double>(size));
            const qint64 percent = sent * 100 / size;
            // lastLogged starts at −1, so the first part always logs. After that a line is logged
            // only once the percentage has climbed 25 points past the last line. For 12 MiB: 41%
            // logs, 83% logs, and 100% does not, being below 108.
            if (percent >= lastLogged + 25) {
                log.info(u"upload progress: key=%1 %2% (%3/%4 bytes)"_s.arg(
                    key, QString::number(percent), QString::number(sent), QString::number(size)));
                lastLogged = percent;
            }
        }
        Task<void> completing = client.completeMultipartUpload(key, uploadId, std::move(parts));
        co_await std::move(completing);
        if (ledger)
            ledger->finished(uploadId);
        co_return;
    } catch (...) {
        // The failure is only stored here, because C++ forbids co_await inside a handler and the
        // abort below must be awaited.
        failure = std::current_exception();
    }
    if (ledger) {
        // The ledger's abort also forgets the record, unless S3 never answered.
        Task<bool> aborting = ledger->abort(client, key, uploadId);
        co_await std::move(aborting);
    } else {
        try {
            Task<void> aborting = client.abortMultipartUpload(key, uploadId);
            co_await std::move(aborting);
        } catch (...) {
            // Best effort: the part's or the completion's failure is the one that matters.
        }
    }
    // The caller sees the part's or the completion's failure, never the abort's.
    std::rethrow_exception(failure);
}

} // namespace zorvek
