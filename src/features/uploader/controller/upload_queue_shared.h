#pragma once

#include "core/async/completer.h"
#include "core/async/task.h"
#include "core/logging/log.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

namespace zorvek {

class AlbumSettingsSource;
class AppDatabase;
class PhotoUploader;
class UploadSlotCoordinator;

namespace detail {

// What an upload needs after its first wait. Uploads hold it themselves, so that they can finish,
// record their outcome and give their slot back after the controller is disposed or destroyed;
// the collaborators are application-wide and outlive every controller.
struct UploadQueueShared {
    QString tabId;
    Log log{u"UploaderController"};
    UploadSlotCoordinator& slotCoordinator;
    PhotoUploader& uploader;
    AlbumSettingsSource& albumSettings;
    AppDatabase& database;
    std::function<qint64()> clock; // microseconds since the epoch
    // The album whose size limit was asked for last, and that request's result (pending or
    // finished). A failed request stays cached: no resizing for that album until it changes.
    std::optional<QString> limitAlbumId;
    std::optional<Completer<std::optional<int>>> limit;
};

// "null" or the limit, for log lines.
QString limitText(const std::optional<int>& limit);

// The album's longest-edge limit: every upload of one album shares one request.
Task<std::optional<int>> maxDimensionFor(std::shared_ptr<UploadQueueShared> shared,
                                         QString albumId);

// Gives the photo its "pending" row for the album unless it has one, before its upload starts.
Task<void> ensureAlbumRecord(std::shared_ptr<UploadQueueShared> shared, QString path,
                             QString albumId);

// Records an outcome in the photo's row for the album, creating the row if it is missing.
Task<void> updateAlbumStatus(std::shared_ptr<UploadQueueShared> shared, QString path,
                             QString albumId, QString status, std::optional<QString> error);

} // namespace detail

} // namespace zorvek
