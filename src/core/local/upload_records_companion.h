#pragma once

#include "core/local/column_value.h"
#include "core/local/write_column.h"

#include <QString>
#include <QtGlobal>

#include <vector>

namespace zorvek {

// A write into "upload_records". An insert needs filePath, tabId, fileName and status.
struct UploadRecordsCompanion {
    ColumnValue<QString> filePath;
    ColumnValue<QString> tabId;
    ColumnValue<QString> fileName;
    ColumnValue<QString> status;
    ColumnValue<qint64> detectedAt;
    ColumnValue<qint64> uploadedAt;
    ColumnValue<QString> errorMessage;
    // Always left absent by this program; SQLite chooses the rowid.
    ColumnValue<qint64> rowId;

    // The present columns in table order, the rowid last.
    std::vector<WriteColumn> presentColumns() const;

    bool operator==(const UploadRecordsCompanion&) const = default;
};

} // namespace zorvek
