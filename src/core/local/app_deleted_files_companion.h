#pragma once

#include "core/local/column_value.h"
#include "core/local/write_column.h"

#include <QString>
#include <QtGlobal>

#include <vector>

namespace zorvek {

// A write into "app_deleted_files".
struct AppDeletedFilesCompanion {
    ColumnValue<QString> filePath;
    ColumnValue<QString> tabId;
    // Always left absent by this program; SQLite chooses the rowid.
    ColumnValue<qint64> rowId;

    // The marker of a photo removed from a tab.
    static AppDeletedFilesCompanion insert(QString filePath, QString tabId);

    // The present columns in table order, the rowid last.
    std::vector<WriteColumn> presentColumns() const;

    bool operator==(const AppDeletedFilesCompanion&) const = default;
};

} // namespace zorvek
