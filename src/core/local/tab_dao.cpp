/*
 * Runs each statement on tabs by packing its inputs into a job lambda that owns them and awaiting
 * m_database.execute, which hands the job the SqlConnection. Writes turn the companion into
 * present columns and check them before the job is queued. Reads bind one text argument and map
 * every row to a Tab through readTabs. The prepare, bind and run helpers keep each SqlStatement
 * scoped to one job, so its statement is reset before the job returns.
 */
#include "core/local/tab_dao.h"

#include "core/local/app_database.h"
#include "core/local/integrity_check.h"
#include "core/local/invalid_data_error.h"
#include "core/local/sql_connection.h"
#include "core/local/store_tables.h"

namespace zorvek {

namespace {

// Indexes are looked up once, by name, before stepping, because SELECT * returns columns in stored
// order. Required columns go through text() and integer(), which would read a NULL as empty text
// or 0.
std::vector<Tab> readTabs(SqlStatement& rows) {
    const int tabId = rows.columnIndex("tab_id");
    const int accountId = rows.columnIndex("account_id");
    const int eventTarget = rows.columnIndex("event_target");
    const int watchedFolder = rows.columnIndex("watched_folder");
    const int albumName = rows.columnIndex("album_name");
    const int sectionName = rows.columnIndex("section_name");
    const int sectionId = rows.columnIndex("section_id");
    const int createdAt = rows.columnIndex("created_at");
    const int viewMode = rows.columnIndex("view_mode");
    std::vector<Tab> tabs;
    while (rows.next()) {
        tabs.push_back({.tabId = rows.text(tabId),
                        .accountId = rows.text(accountId),
                        .eventTarget = rows.optionalText(eventTarget),
                        .watchedFolder = rows.optionalText(watchedFolder),
                        .albumName = rows.optionalText(albumName),
                        .sectionName = rows.optionalText(sectionName),
                        .sectionId = rows.optionalText(sectionId),
                        .createdAt = rows.integer(createdAt),
                        .viewMode = rows.text(viewMode)});
    }
    return tabs;
}

std::vector<Tab> selectTabs(SqlConnection& connection, const char* sql, const QString& argument) {
    SqlStatement rows = connection.prepare(sql);
    rows.bind(1, argument);
    return readTabs(rows);
}

void run(SqlConnection& connection, const char* sql, const QString& argument) {
    SqlStatement statement = connection.prepare(sql);
    statement.bind(1, argument);
    statement.run();
}

} // namespace

Task<void> TabDao::insertTab(TabsCompanion tab) {
    auto columns = tab.presentColumns();
    // The check runs on the caller's side, so a rejected record throws before any job is queued.
    checkInsert(StoreTables::tabs, columns);
    auto job = [columns = std::move(columns)](SqlConnection& connection) {
        connection.insert(StoreTables::tabs, columns, InsertMode::plain);
    };
    co_await m_database.execute(std::move(job));
}

Task<void> TabDao::updateTab(TabsCompanion tab) {
    // Without tab_id there is no row to name in the WHERE clause.
    if (!tab.tabId.isPresent())
        throw InvalidDataError("Invalid data for tabs: tabId is required to update a tab.",
                               {QStringLiteral("tabId")});
    auto columns = tab.presentColumns();
    checkUpdate(StoreTables::tabs, columns);
    // The key is captured as plain text, and update binds it after the SET values.
    auto job = [columns = std::move(columns), key = *tab.tabId.value()](SqlConnection& connection) {
        connection.update(StoreTables::tabs, columns, "tab_id", key);
    };
    co_await m_database.execute(std::move(job));
}

Task<void> TabDao::deleteTab(QString tabId) {
    auto job = [tabId = std::move(tabId)](SqlConnection& connection) {
        // Only the tabs row goes. Rows of other tables with this tab_id stay until
        // TabPhotoDao::deleteTabData clears them.
        run(connection, "DELETE FROM tabs WHERE tab_id = ?", tabId);
    };
    co_await m_database.execute(std::move(job));
}

Task<std::optional<Tab>> TabDao::getTabById(QString tabId) {
    auto job = [tabId = std::move(tabId)](SqlConnection& connection) -> std::optional<Tab> {
        // tab_id is the whole primary key, so at most one row comes back.
        std::vector<Tab> tabs =
            selectTabs(connection, "SELECT * FROM tabs WHERE tab_id = ?", tabId);
        if (tabs.empty())
            return std::nullopt;
        return std::move(tabs.front());
    };
    co_return co_await m_database.execute(std::move(job));
}

Task<std::vector<Tab>> TabDao::getTabsByAccount(QString accountId) {
    auto job = [accountId = std::move(accountId)](SqlConnection& connection) {
        return selectTabs(connection, "SELECT * FROM tabs WHERE account_id = ?", accountId);
    };
    co_return co_await m_database.execute(std::move(job));
}

Task<std::vector<Tab>> TabDao::getTabsExceptAccount(QString accountId) {
    auto job = [accountId = std::move(accountId)](SqlConnection& connection) {
        // A row whose account_id were NULL would match neither this query nor getTabsByAccount,
        // because the comparison yields NULL.
        return selectTabs(connection, "SELECT * FROM tabs WHERE NOT (account_id = ?)", accountId);
    };
    co_return co_await m_database.execute(std::move(job));
}

Task<void> TabDao::deleteTabsExceptAccount(QString accountId) {
    auto job = [accountId = std::move(accountId)](SqlConnection& connection) {
        // Deletes exactly the rows that getTabsExceptAccount returns.
        run(connection, "DELETE FROM tabs WHERE NOT (account_id = ?)", accountId);
    };
    co_await m_database.execute(std::move(job));
}

Task<void> TabDao::deleteTabsByAccount(QString accountId) {
    auto job = [accountId = std::move(accountId)](SqlConnection& connection) {
        run(connection, "DELETE FROM tabs WHERE account_id = ?", accountId);
    };
    co_await m_database.execute(std::move(job));
}

} // namespace zorvek
