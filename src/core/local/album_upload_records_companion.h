#pragma once

#include "core/local/column_value.h"
#include "core/local/write_column.h"

#include <QString>
#include <QtGlobal>

#include <vector>

namespace zorvek {

// A write into "album_upload_records". An insert needs filePath, tabId, eventTarget and status.
struct AlbumUploadRecordsCompanion {
    ColumnValue<QString> filePath;
    ColumnValue<QString> tabId;
    ColumnValue<QString> eventTarget;
    ColumnValue<QString> status;
    ColumnValue<qint64> uploadedAt;
    ColumnValue<QString> errorMessage;
    // Always left absent by this program; SQLite chooses the rowid.
    ColumnValue<qint64> rowId;

    // A new row for a photo of a tab in an album: status "pending", uploadedAt and errorMessage
    // absent.
    static AlbumUploadRecordsCompanion insert(QString filePath, QString tabId, QString eventTarget);

    // The present columns in table order, the rowid last.
    std::vector<WriteColumn> presentColumns() const;

    bool operator==(const AlbumUploadRecordsCompanion&) const = default;
};

} // namespace zorvek
