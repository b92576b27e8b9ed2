#pragma once

#include "core/local/sql_statement.h"
#include "core/local/table_definition.h"
#include "core/local/write_column.h"

#include <QString>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zorvek {

// How an insert treats a row whose primary key is already taken.
enum class InsertMode {
    plain,    // fails with SQLite's constraint error
    orIgnore, // INSERT OR IGNORE: keeps the stored row
    upsert,   // ON CONFLICT (primary key) DO UPDATE SET every present column
};

// The one SQLite connection of the store, used only on the database worker thread. Statements
// are prepared once per SQL text and kept, so a batch of 50,000 rows compiles its INSERT once.
class SqlConnection {
public:
    // Opens the file for reading and writing, creating it when missing.
    explicit SqlConnection(const QString& filePath);
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    SQLite::Database& database() noexcept { return m_database; }

    // The cached statement for `sql`, ready to bind.
    SqlStatement prepare(const std::string& sql);

    // Writes the present columns of one record into `table`. The SQL is built from the table's
    // own column names; every value is bound.
    void insert(const TableDefinition& table, const std::vector<WriteColumn>& columns,
                InsertMode mode);
    // UPDATE table SET each present column WHERE keyColumn = key.
    void update(const TableDefinition& table, const std::vector<WriteColumn>& columns,
                std::string_view keyColumn, const SqlValue& key);

    // Runs `body` inside BEGIN ... COMMIT; an exception rolls everything back and propagates.
    template <typename F>
    void transaction(F&& body) {
        SQLite::Transaction transaction(m_database);
        body();
        transaction.commit();
    }

    int userVersion();
    void setUserVersion(int version);

private:
    struct LastInsert {
        const TableDefinition* table = nullptr;
        InsertMode mode = InsertMode::plain;
        std::vector<const ColumnDefinition*> columns;
        SQLite::Statement* statement = nullptr;
    };

    SQLite::Statement& cached(const std::string& sql);
    SQLite::Statement& insertStatement(const TableDefinition& table,
                                       const std::vector<WriteColumn>& columns, InsertMode mode);

    // Declared before the cache, so the statements are finalized before the connection closes.
    SQLite::Database m_database;
    std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> m_statements;
    // Rows of one batch usually carry the same columns: their statement is found without
    // building its SQL text again.
    LastInsert m_lastInsert;
};

} // namespace zorvek
