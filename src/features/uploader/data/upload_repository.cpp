/*
 * Implements UploadRepository::upload. It notes the photo file's size and modification time, waits
 * for the resize, then holds a per-file-name lock while the bucket stores the bytes and the media
 * link is registered. Registrations pass one at a time under a single app-wide lock. When a
 * database is given, success is recorded in the store while that lock is still held. Every
 * failure, including a refused link mapped by linkRefusal, is logged with its elapsed time and
 * rethrown.
 */
#include "features/uploader/data/upload_repository.h"

#include "core/local/album_upload_record_dao.h"
#include "core/local/app_database.h"
#include "core/local/record_status.h"
#include "core/network/api_service.h"
#include "core/network/json_decode_error.h"
#include "core/network/json_fields.h"
#include "core/network/multipart_form.h"
#include "core/utils/general_error.h"
#include "features/uploader/data/image_processor.h"
#include "features/uploader/data/storage_limit_exceeded_exception.h"
#include "features/uploader/data/temp_file_uploader.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>

#include <exception>
#include <utility>

namespace zorvek {

using namespace Qt::StringLiterals;

namespace {

MultipartForm mediaLinkForm(const QString& albumId, const QString& sectionId, const QString& s3Link,
                            const QString& fileName) {
    MultipartForm form;
    form.add(u"event_id"_s, albumId)
        .add(u"section_id"_s, sectionId)
        .add(u"s3_link"_s, s3Link)
        .add(u"source"_s, QString(UploadRepository::uploadSource))
        .add(u"original_filename"_s, fileName)
        .add(u"bucket"_s, QString(UploadRepository::bucketName));
    return form;
}

// The failure a refused media link stands for.
std::exception_ptr linkRefusal(const ApiResponse<QString>& response) {
    // An absent or empty message falls back to registerFailedMessage. Only an exact match with the
    // storage-limit sentence becomes StorageLimitExceededException; any other text becomes
    // GeneralError.
    QString message = response.errorMessage.value_or(QString());
    if (message.isEmpty())
        message = UploadRepository::registerFailedMessage;
    if (message == QLatin1StringView(StorageLimitExceededException::messageText))
        return std::make_exception_ptr(StorageLimitExceededException());
    return std::make_exception_ptr(GeneralError(message));
}

// The photo's file as it is before its bytes are made; nothing for a file that cannot be read,
// which the resize or the read then reports.
std::optional<UploadSource> sourceOf(const DetectedFile& photo, const QString& tabId) {
    const QFileInfo info(photo.path);
    if (!info.isFile())
        return std::nullopt;
    return UploadSource{.tabId = tabId,
                        .path = photo.path,
                        .size = info.size(),
                        .modifiedAt = info.lastModified().toMSecsSinceEpoch()};
}

// The one key of the registration lock.
const QString registrationKey = QStringLiteral("media link");

// Starts the write of the album record's "success" at once; the caller awaits it later.
Task<void> recordLinked(AppDatabase& database, QString path, QString tabId, QString albumId) {
    // The error message is cleared, and the upload time is when the link was accepted.
    const AlbumUploadRecordDao::StatusUpdate update{.filePath = path,
                                                    .tabId = tabId,
                                                    .eventTarget = albumId,
                                                    .status = RecordStatus::success,
                                                    .uploadedAt =
                                                        QDateTime::currentMSecsSinceEpoch(),
                                                    .errorMessage = std::nullopt};
    auto write = database.albumUploadRecordDao().recordStatus(update);
    co_await std::move(write);
}

} // namespace

UploadRepository::UploadRepository(TempFileUploader& bucket, ApiService& api,
                                   ApiConstants constants, ImageProcessor& processor,
                                   AppDatabase* database)
    : m_bucket(bucket)
    , m_api(api)
    , m_constants(std::move(constants))
    , m_processor(processor)
    , m_database(database) {}

QString UploadRepository::readMediaLinkData(const nlohmann::json& body) {
    // The body must be an object. A missing or null "data" gives an empty string. Anything other
    // than text throws, and the dump's replace handler keeps invalid UTF-8 from throwing while the
    // message is built.
    jsonFields::expectObject(body, "the media link answer");
    const nlohmann::json* data = jsonFields::find(body, "data");
    if (data == nullptr || data->is_null())
        return QString();
    if (!data->is_string())
        throw JsonDecodeError("the media link's \"data\" must be text or null, got " +
                              data->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return QString::fromStdString(data->get<std::string>());
}

Task<void> UploadRepository::upload(DetectedFile photo, QString albumId,
                                    std::optional<int> maxDimension, UploadProgress progress,
                                    QString sectionId, QString tabId) {
    QElapsedTimer stopwatch;
    stopwatch.start();
    const QString quoted = u'"' + photo.fileName + u'"';
    if (!progress)
        progress = [](double) {};

    m_log.info(u"upload start: %1 eventId=%2 sectionId=%3 maxDimension=%4"_s.arg(
        quoted, albumId, sectionId, maxDimension ? QString::number(*maxDimension) : u"null"_s));

    std::exception_ptr failure;
    try {
        const std::optional<UploadSource> source = sourceOf(photo, tabId);
        m_log.info(quoted + u": waiting for resize worker\u2026"_s);
        Task<std::optional<ProcessedImage>> processing =
            m_processor.process(tabId, photo, maxDimension);
        std::optional<ProcessedImage> resized = co_await std::move(processing);
        m_log.info(u"%1: resize step done (%2)"_s.arg(
            quoted, resized ? u"uploading resized bytes"_s : u"uploading original file"_s));

        // Held until the media link has answered, whatever it answers.
        Task<KeyedAsyncMutex::Guard> locking = m_objectKeys.lock(photo.fileName);
        // The readiness check serves only to log the wait.
        if (!locking.isReady())
            m_log.info(quoted + u": waiting for an upload of the same name to finish\u2026"_s);
        KeyedAsyncMutex::Guard sameKey = co_await std::move(locking);

        std::optional<QByteArray> bytes;
        std::optional<QString> path;
        // With resized bytes the bucket uploads them; otherwise it reads the original file from
        // the path.
        if (resized)
            bytes = std::move(resized->bytes);
        else
            path = photo.path;
        Task<QString> storing = m_bucket.uploadTempFile(std::move(bytes), photo.fileName,
                                                        std::move(path), progress, source);
        const QString s3Link = co_await std::move(storing);
        m_log.info(u"%1: S3 upload done, s3Link=%2"_s.arg(quoted, s3Link));

        Task<KeyedAsyncMutex::Guard> registering = m_registration.lock(registrationKey);
        KeyedAsyncMutex::Guard oneRegistration = co_await std::move(registering);
        Task<ApiResponse<QString>> linking = m_api.post<QString>(
            m_constants.mediaLink(), mediaLinkForm(albumId, sectionId, s3Link, photo.fileName),
            &UploadRepository::readMediaLinkData);
        const ApiResponse<QString> response = co_await std::move(linking);
        std::optional<Task<void>> recording;
        if (response.isSuccess() && m_database)
            recording.emplace(recordLinked(*m_database, photo.path, tabId, albumId));
        // The same-name lock is released as soon as the link has answered, success or not. The
        // store write is awaited afterwards, under the registration lock only.
        sameKey.unlock();
        if (!response.isSuccess())
            std::rethrow_exception(linkRefusal(response));
        if (recording) {
            // The photo is in the album whatever the store says: a failed write is only logged,
            // and the queue records the outcome again.
            try {
                co_await std::move(*recording);
            } catch (...) {
                m_log.warning(u"%1: the store did not record the upload at once \u2014 %2"_s.arg(
                    quoted, errorTextForm(std::current_exception())));
            }
        }
        // Released only after the store write has finished or failed, so the next registration
        // starts after this photo's record.
        oneRegistration.unlock();

        m_log.info(
            u"upload SUCCESS: %1 in %2ms"_s.arg(quoted, QString::number(stopwatch.elapsed())));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // One multi-argument arg(): a "%" in a file name or a message is never read as a marker.
    m_log.severe(u"upload FAILED: %1 after %2ms \u2014 %3"_s.arg(
        quoted, QString::number(stopwatch.elapsed()), errorTextForm(failure)));
    std::rethrow_exception(failure);
}

} // namespace zorvek
