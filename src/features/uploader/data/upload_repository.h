#pragma once

#include "core/async/keyed_async_mutex.h"
#include "core/async/task.h"
#include "core/constants/api_constants.h"
#include "core/logging/log.h"
#include "features/tab/data/detected_file.h"
#include "features/uploader/data/photo_uploader.h"
#include "features/uploader/data/upload_progress.h"

#include <QLatin1StringView>
#include <QString>

#include <nlohmann/json.hpp>
#include <optional>

namespace zorvek {

class ApiService;
class AppDatabase;
class ImageProcessor;
class TempFileUploader;

// Uploads one photo into an album in three steps: the image processor scales it to the album's
// limit (or the original file is kept), the bucket stores the bytes under the photo's display
// name, and the gateway's media link registers the stored object in the album. Every step is
// logged to "UploadRepository" with the time since the start.
//
// Photos with equal display names share one object key. Uploads of one key are therefore
// serialised from their bucket step to the end of their media link, in the order they finished
// resizing, so that no photo can overwrite an object that another has not yet linked; other keys
// run freely.
//
// The gateway offers no idempotent registration: a photo it linked whose success the store does
// not hold yet is sent again after a crash, and a crash while the media link is on its way
// cannot tell whether the gateway registered it. So registrations run one at a time across all
// uploads, each from sending its media link until the store holds its outcome: a crash can
// register at most the one photo in that stretch twice, where six links in flight at once could
// each come back. With a database, the album's record of the photo is written "success" the
// moment the media link's answer is in, before anything else runs. The upload's source file (its
// size and modification time, read before its bytes are made) goes with the bytes, so that the
// bucket can continue a multipart upload a crash cut off.
//
// Application-wide. UI thread only; the collaborators must outlive the uploads.
class UploadRepository final : public PhotoUploader {
public:
    // The media link's fixed fields.
    static constexpr QLatin1StringView bucketName{"zorvek-upload-temp"};
    static constexpr QLatin1StringView uploadSource{"desktop_windows"};
    // The failure's message when a refused media link names none.
    static constexpr QLatin1StringView registerFailedMessage{"Failed to register upload."};

    UploadRepository(TempFileUploader& bucket, ApiService& api, ApiConstants constants,
                     ImageProcessor& processor, AppDatabase* database = nullptr);

    // Fails with StorageLimitExceededException when the gateway refuses the link because the
    // account's storage is full, with GeneralError carrying the gateway's message (or
    // registerFailedMessage) for any other refusal, and otherwise with the resize or bucket
    // step's own error. Nothing is retried; an object already in the bucket stays there.
    Task<void> upload(DetectedFile photo, QString albumId, std::optional<int> maxDimension,
                      UploadProgress progress, QString sectionId, QString tabId) override;

    // The media link's payload reader, on a whole answer body: "data" as text, "" when absent
    // or null. Throws JsonDecodeError for a body that is not an object or any other "data".
    static QString readMediaLinkData(const nlohmann::json& body);

private:
    TempFileUploader& m_bucket;
    ApiService& m_api;
    ApiConstants m_constants;
    ImageProcessor& m_processor;
    AppDatabase* m_database;
    KeyedAsyncMutex m_objectKeys;
    // Held under one key by the one registration in flight (see above).
    KeyedAsyncMutex m_registration;
    const Log m_log{u"UploadRepository"};
};

} // namespace zorvek
