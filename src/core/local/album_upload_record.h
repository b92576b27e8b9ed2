#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace zorvek {

// One row of "album_upload_records": the outcome of uploading one photo of one tab into one
// album. uploadedAt (milliseconds since the Unix epoch) is set only for "success", errorMessage
// only for "failed".
struct AlbumUploadRecord {
    QString filePath;
    QString tabId;
    QString eventTarget;
    QString status;
    std::optional<qint64> uploadedAt;
    std::optional<QString> errorMessage;

    bool operator==(const AlbumUploadRecord&) const = default;
    // For diagnostics only: "AlbumUploadRecord(filePath: ..., ...)".
    QString toString() const;
};

} // namespace zorvek
