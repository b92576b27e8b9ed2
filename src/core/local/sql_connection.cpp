/*
 * Wraps one SQLiteCpp database with a cache of prepared statements keyed by their SQL text. It
 * builds INSERT and UPDATE statements from a table definition and the columns a record writes.
 * Every prepare goes through the cache, so a given text is compiled once per connection. insert
 * also remembers the last table, mode and column list, and skips rebuilding the SQL when
 * consecutive inserts match.
 */
#include "core/local/sql_connection.h"

#include <SQLiteCpp/Column.h>

#include <algorithm>

namespace zorvek {

namespace {

// Columns a and b with the suffix " = ?" give "a = ?, b = ?", which is update's SET list.
std::string joinNames(const std::vector<WriteColumn>& columns, std::string_view suffix = {}) {
    std::string list;
    for (const WriteColumn& each : columns) {
        if (!list.empty())
            list.append(", ");
        list.append(each.column->name).append(suffix);
    }
    return list;
}

std::string insertSql(const TableDefinition& table, const std::vector<WriteColumn>& columns,
                      InsertMode mode) {
    // Every mode other than orIgnore starts with INSERT INTO; upsert adds its conflict clause
    // below.
    std::string sql = mode == InsertMode::orIgnore ? "INSERT OR IGNORE INTO " : "INSERT INTO ";
    sql.append(table.name).append(" (").append(joinNames(columns)).append(") VALUES (");
    for (std::size_t i = 0; i < columns.size(); ++i)
        sql.append(i == 0 ? "?" : ", ?");
    sql.append(")");
    // Every written column, key columns included, is overwritten from excluded; unwritten columns
    // keep their stored values. Writing tab_id and album_name with key tab_id gives "ON CONFLICT
    // (tab_id) DO UPDATE SET tab_id = excluded.tab_id, album_name = excluded.album_name".
    if (mode == InsertMode::upsert) {
        sql.append(" ON CONFLICT (").append(table.primaryKeyList()).append(") DO UPDATE SET ");
        bool first = true;
        for (const WriteColumn& each : columns) {
            if (!first)
                sql.append(", ");
            first = false;
            sql.append(each.column->name).append(" = excluded.").append(each.column->name);
        }
    }
    return sql;
}

// True only for the same ColumnDefinition pointers, in the same order and count.
bool sameColumns(const std::vector<const ColumnDefinition*>& known,
                 const std::vector<WriteColumn>& columns) {
    return std::equal(known.begin(), known.end(), columns.begin(), columns.end(),
                      [](const ColumnDefinition* column, const WriteColumn& written) {
                          return column == written.column;
                      });
}

} // namespace

SqlConnection::SqlConnection(const QString& filePath)
    : m_database(filePath.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE) {}

SqlConnection::~SqlConnection() = default;

SqlStatement SqlConnection::prepare(const std::string& sql) {
    return SqlStatement(cached(sql));
}

// Statements stay in the map for the connection's lifetime. unique_ptr keeps each one at a fixed
// address as the map grows, so returned references and m_lastInsert.statement stay valid.
SQLite::Statement& SqlConnection::cached(const std::string& sql) {
    auto found = m_statements.find(sql);
    if (found == m_statements.end())
        found =
            m_statements.emplace(sql, std::make_unique<SQLite::Statement>(m_database, sql)).first;
    return *found->second;
}

SQLite::Statement& SqlConnection::insertStatement(const TableDefinition& table,
                                                  const std::vector<WriteColumn>& columns,
                                                  InsertMode mode) {
    // Fast path: skips building the SQL string and the map lookup when the previous insert used
    // the same table, mode and columns.
    if (m_lastInsert.statement && m_lastInsert.table == &table && m_lastInsert.mode == mode &&
        sameColumns(m_lastInsert.columns, columns))
        return *m_lastInsert.statement;
    SQLite::Statement& statement = cached(insertSql(table, columns, mode));
    m_lastInsert.table = &table;
    m_lastInsert.mode = mode;
    m_lastInsert.columns.clear();
    for (const WriteColumn& each : columns)
        m_lastInsert.columns.push_back(each.column);
    m_lastInsert.statement = &statement;
    return statement;
}

void SqlConnection::insert(const TableDefinition& table, const std::vector<WriteColumn>& columns,
                           InsertMode mode) {
    SqlStatement statement(insertStatement(table, columns, mode));
    // The values are bound from placeholder 1 on, in column order, matching the generated column
    // list.
    statement.bind(1, columns);
    statement.run();
}

void SqlConnection::update(const TableDefinition& table, const std::vector<WriteColumn>& columns,
                           std::string_view keyColumn, const SqlValue& key) {
    // An empty SET list would be invalid SQL, so an update with no columns does nothing.
    if (columns.empty())
        return;
    std::string sql = "UPDATE ";
    sql.append(table.name).append(" SET ").append(joinNames(columns, " = ?"));
    // The key column is looked up in the table definition, and its defined name goes into the
    // WHERE clause.
    sql.append(" WHERE ").append(table.column(keyColumn).name).append(" = ?");
    SqlStatement statement = prepare(sql);
    // bind returns the next free placeholder index: with two SET columns the key goes to
    // placeholder 3.
    const int keyIndex = statement.bind(1, columns);
    statement.bind(keyIndex, key);
    statement.run();
}

int SqlConnection::userVersion() {
    // SQLite reports user_version 0 for a new file, which SchemaMigration takes as "create
    // everything".
    return m_database.execAndGet("PRAGMA user_version").getInt();
}

void SqlConnection::setUserVersion(int version) {
    // PRAGMA takes no parameters; the version is a number of ours, never outside text.
    m_database.exec("PRAGMA user_version = " + std::to_string(version));
}

} // namespace zorvek
