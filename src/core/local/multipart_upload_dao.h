#pragma once

#include "core/async/task.h"
#include "core/local/multipart_upload.h"

#include <QSet>
#include <QString>

#include <vector>

namespace zorvek {

class AppDatabase;

// Every statement on "multipart_uploads", "multipart_upload_parts" and
// "multipart_upload_starts": the multipart uploads started and neither completed nor aborted yet,
// and the starts not yet answered, so that a run after a crash can continue or abort them.
class MultipartUploadDao {
public:
    explicit MultipartUploadDao(AppDatabase& database)
        : m_database(database) {}

    // Records a new upload; its parts are not read. A second record of the same id replaces the
    // first and forgets its parts. With `startId`, that start's record goes in the same
    // transaction.
    Task<void> addUpload(MultipartUpload upload, QString startId = {});
    // Records an acknowledged part (again: the newer ETag wins).
    Task<void> addPart(QString uploadId, int partNumber, QString etag);
    // The tab's uploads, oldest first, each with its parts.
    Task<std::vector<MultipartUpload>> getUploadsByTab(QString tabId);
    // The uploads of tabs that no longer exist.
    Task<std::vector<MultipartUpload>> getUploadsWithoutTab();
    // The upload and its parts, in one transaction; nothing when it is not recorded.
    Task<void> deleteUpload(QString uploadId);
    // The id of every recorded upload, whatever its tab.
    Task<QSet<QString>> getUploadIds();

    Task<void> addStart(MultipartUploadStart start);
    // The tab's starts, oldest first.
    Task<std::vector<MultipartUploadStart>> getStartsByTab(QString tabId);
    // The starts of tabs that no longer exist.
    Task<std::vector<MultipartUploadStart>> getStartsWithoutTab();
    // Nothing when it is not recorded.
    Task<void> deleteStart(QString startId);

private:
    AppDatabase& m_database;
};

} // namespace zorvek
