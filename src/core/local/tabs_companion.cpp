/*
 * Turns a TabsCompanion into the columns its write carries.
 */
#include "core/local/tabs_companion.h"

#include "core/local/store_tables.h"

namespace zorvek {

// Fields match table.columns by index 0 to 8, so this order must follow the tabs definition. The
// extra reserved slot holds the rowid, and a field with no SQL value adds nothing.
std::vector<WriteColumn> TabsCompanion::presentColumns() const {
    const TableDefinition& table = StoreTables::tabs;
    std::vector<WriteColumn> columns;
    columns.reserve(table.columns.size() + 1);
    appendIfPresent(columns, table.columns[0], tabId);
    appendIfPresent(columns, table.columns[1], accountId);
    appendIfPresent(columns, table.columns[2], eventTarget);
    appendIfPresent(columns, table.columns[3], watchedFolder);
    appendIfPresent(columns, table.columns[4], albumName);
    appendIfPresent(columns, table.columns[5], sectionName);
    appendIfPresent(columns, table.columns[6], sectionId);
    appendIfPresent(columns, table.columns[7], createdAt);
    appendIfPresent(columns, table.columns[8], viewMode);
    appendIfPresent(columns, StoreTables::rowId, rowId);
    return columns;
}

} // namespace zorvek
