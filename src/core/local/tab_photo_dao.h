#pragma once

#include "core/async/task.h"
#include "core/local/album_upload_records_companion.h"
#include "core/local/upload_records_companion.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zorvek {

class AppDatabase;

// The writes that touch a tab's photos in more than one table, each one transaction: a crash
// leaves either all of a call's rows or none of them.
class TabPhotoDao {
public:
    explicit TabPhotoDao(AppDatabase& database)
        : m_database(database) {}

    // Upserts the photos' upload records (all of one tab) and, with an album, gives each photo a
    // "pending" per-album record unless it already has one for that album (INSERT OR IGNORE), in
    // list order. Returns the status of each photo's per-album record as stored afterwards (file
    // path -> status; empty without an album), so a photo that was uploaded into the album
    // before is told from a new one. An empty list runs nothing.
    Task<QHash<QString, QString>> addPhotos(QString tabId,
                                            std::vector<UploadRecordsCompanion> records,
                                            std::optional<QString> eventTarget);

    // Gives each path a "pending" record for the album unless it has one, then reads every record
    // of the tab in that album (file path -> status).
    Task<QHash<QString, QString>> ensureAlbumRecords(QString tabId, QString eventTarget,
                                                     QStringList filePaths);

    // The user took the photo out of the tab: its upload record goes and its removed-photo marker
    // is written (insert-or-update). Its per-album records stay.
    Task<void> removePhoto(QString filePath, QString tabId);

    // The photo's file left the watch folder: its upload record goes, and with an album its
    // per-album record for that album. No marker is written.
    Task<void> forgetPhoto(QString filePath, QString tabId, std::optional<QString> eventTarget);

    // Every row of the tab (upload records, per-album records, removed-photo markers and, when
    // `withTabRow`, the tab's own row). Returns the paths of the photos whose upload records
    // were deleted, for their thumbnails.
    Task<QStringList> deleteTabData(QString tabId, bool withTabRow);

private:
    AppDatabase& m_database;
};

} // namespace zorvek
