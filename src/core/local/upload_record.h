#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace zorvek {

// One row of "upload_records": a photo known to a tab. Times are whole milliseconds since the
// Unix epoch; detectedAt is missing in rows older than the column.
struct UploadRecord {
    QString filePath;
    QString tabId;
    QString fileName;
    QString status;
    std::optional<qint64> detectedAt;
    std::optional<qint64> uploadedAt;
    std::optional<QString> errorMessage;

    bool operator==(const UploadRecord&) const = default;
    // For diagnostics only: "UploadRecord(filePath: ..., ...)".
    QString toString() const;
};

} // namespace zorvek
