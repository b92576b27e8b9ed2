#pragma once

#include "core/async/task.h"
#include "core/local/tab.h"
#include "core/local/tabs_companion.h"

#include <QString>

#include <optional>
#include <vector>

namespace zorvek {

class AppDatabase;

// Every statement on "tabs". Operations run on the database worker in the order issued; writes
// are checked first (InvalidDataError) and SQLite's errors arrive as DatabaseError.
class TabDao {
public:
    explicit TabDao(AppDatabase& database)
        : m_database(database) {}

    // INSERT of the present columns; a tab id that exists fails with a constraint error.
    Task<void> insertTab(TabsCompanion tab);
    // UPDATE of the present columns of the row whose tab_id is tab.tabId, which must be present.
    Task<void> updateTab(TabsCompanion tab);
    Task<void> deleteTab(QString tabId);
    Task<std::optional<Tab>> getTabById(QString tabId);
    // In table order, which is the order of insertion.
    Task<std::vector<Tab>> getTabsByAccount(QString accountId);
    Task<std::vector<Tab>> getTabsExceptAccount(QString accountId);
    Task<void> deleteTabsExceptAccount(QString accountId);
    Task<void> deleteTabsByAccount(QString accountId);

private:
    AppDatabase& m_database;
};

} // namespace zorvek
