#pragma once

#include "core/local/column_value.h"
#include "core/local/write_column.h"

#include <QString>
#include <QtGlobal>

#include <vector>

namespace zorvek {

// A write into "tabs": each column absent, NULL or a value (see ColumnValue). Built column by
// column: an insert needs tabId, accountId and createdAt; an update writes only what is present.
struct TabsCompanion {
    ColumnValue<QString> tabId;
    ColumnValue<QString> accountId;
    ColumnValue<QString> eventTarget;
    ColumnValue<QString> watchedFolder;
    ColumnValue<QString> albumName;
    ColumnValue<QString> sectionName;
    ColumnValue<QString> sectionId;
    ColumnValue<qint64> createdAt;
    ColumnValue<QString> viewMode;
    // Always left absent by this program; SQLite chooses the rowid.
    ColumnValue<qint64> rowId;

    // The present columns in table order, the rowid last.
    std::vector<WriteColumn> presentColumns() const;

    bool operator==(const TabsCompanion&) const = default;
};

} // namespace zorvek
