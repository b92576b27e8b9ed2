/*
 * Runs the per-album steps an upload takes against the shared queue state: fetching an album's
 * size limit, making sure the photo has a record for the album, and writing the upload's outcome
 * into that record. maxDimensionFor keeps one Completer for the album asked for last and starts a
 * detached fetchLimit that completes it, so concurrent uploads to one album wait on a single
 * request. The record helpers build a key or a status update from the tab id and album id and
 * await the album upload record DAO.
 */
#include "features/uploader/controller/upload_queue_shared.h"

#include "core/local/album_upload_record_dao.h"
#include "core/local/app_database.h"
#include "core/local/record_status.h"
#include "core/network/api_response.h"
#include "core/utils/general_error.h"
#include "features/uploader/data/album_settings_source.h"
#include "features/uploader/data/event_detail.h"

#include <utility>

namespace zorvek::detail {

using namespace Qt::StringLiterals;

// Only an empty optional prints as null; a limit of 0 prints as 0.
QString limitText(const std::optional<int>& limit) {
    return limit ? QString::number(*limit) : u"null"_s;
}

namespace {

// Asks for an album's settings and completes `result` with its limit; a failed request (or a
// source that breaks its promise and throws) completes it with no limit.
Task<void> fetchLimit(std::shared_ptr<UploadQueueShared> shared, QString albumId,
                      Completer<std::optional<int>> result) {
    // Stays empty when a successful response has no data, which means no resizing, the same as
    // after a failure.
    std::optional<int> limit;
    std::optional<QString> failure;
    try {
        auto request = shared->albumSettings.getEventDetail(albumId);
        const ApiResponse<EventDetail> response = co_await std::move(request);
        if (response.isSuccess()) {
            if (response.data)
                limit = response.data->maxDimension();
        } else {
            // An error response without a message still counts as a failure and is logged as null.
            failure = response.errorMessage.value_or(u"null"_s);
        }
    } catch (...) {
        // Caught so that the code below always runs; otherwise `result` would never be completed
        // and the uploads waiting on it would not resume.
        failure = errorTextForm(std::current_exception());
    }
    if (failure)
        shared->log.warning(u"tab=%1 event settings fetch FAILED for %2: %3 \u2014 falling back "
                            u"to no resize"_s.arg(shared->tabId, albumId, *failure));
    else
        shared->log.info(u"tab=%1 event settings for %2: maxDimension=%3"_s.arg(
            shared->tabId, albumId, limitText(limit)));
    // A failure completes the result with no limit rather than an error, so waiters never see an
    // exception from here.
    result.complete(limit);
}

} // namespace

Task<std::optional<int>> maxDimensionFor(std::shared_ptr<UploadQueueShared> shared,
                                         QString albumId) {
    // Only the last album is kept: asking for A, then B, then A again sends a second request for
    // A.
    if (shared->limitAlbumId != albumId) {
        shared->limitAlbumId = albumId;
        Completer<std::optional<int>> result;
        // Stored before the fetch starts, so a caller arriving while it runs finds it and waits
        // instead of sending another request.
        shared->limit.emplace(result);
        fetchLimit(shared, albumId, result).detach();
    }
    // A local copy, so that another album replacing shared->limit while this call waits does not
    // change what it waits on.
    const Completer<std::optional<int>> cached = *shared->limit;
    co_return co_await cached.wait();
}

Task<void> updateAlbumStatus(std::shared_ptr<UploadQueueShared> shared, QString path,
                             QString albumId, QString status, std::optional<QString> error) {
    std::optional<qint64> uploadedAt;
    // Only a success gets an upload time; clock() gives microseconds, so 5 000 000 becomes 5 000
    // milliseconds.
    if (status == RecordStatus::success)
        uploadedAt = shared->clock() / 1000;
    std::optional<QStringView> errorMessage;
    // The view points into `error`, which lives in this coroutine's frame until the write below
    // has been awaited.
    if (error)
        errorMessage = QStringView(*error);
    const AlbumUploadRecordDao::StatusUpdate update{.filePath = path,
                                                    .tabId = shared->tabId,
                                                    .eventTarget = albumId,
                                                    .status = status,
                                                    .uploadedAt = uploadedAt,
                                                    .errorMessage = errorMessage};
    auto write = shared->database.albumUploadRecordDao().recordStatus(update);
    co_await std::move(write);
}

Task<void> ensureAlbumRecord(std::shared_ptr<UploadQueueShared> shared, QString path,
                             QString albumId) {
    const AlbumUploadRecordDao::Key key{
        .filePath = path, .tabId = shared->tabId, .eventTarget = albumId};
    auto ensure = shared->database.albumUploadRecordDao().ensurePending(key);
    co_await std::move(ensure);
}

} // namespace zorvek::detail
