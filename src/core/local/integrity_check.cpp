/*
 * Validates a write's columns against the table definition before any SQL is built, gathering
 * every refused field into one InvalidDataError. Inserts and updates differ only in whether absent
 * required columns count.
 */
#include "core/local/integrity_check.h"

#include "core/local/invalid_data_error.h"

#include <QStringList>

#include <algorithm>
#include <string>

namespace zorvek {

namespace {

void check(const TableDefinition& table, const std::vector<WriteColumn>& columns, bool insert) {
    QStringList fields;
    std::string problems;
    // Adds the field name to fields() and appends text such as "tabId is required",
    // comma-separated. Two problems give "Invalid data for tabs: tabId is required, createdAt must
    // not be null."
    const auto refuse = [&](const ColumnDefinition& column, const char* problem) {
        fields.append(
            QString::fromLatin1(column.field.data(), static_cast<qsizetype>(column.field.size())));
        if (!problems.empty())
            problems.append(", ");
        problems.append(column.field).append(problem);
    };

    // Column order, so the message reads like the table.
    for (const ColumnDefinition& column : table.columns) {
        // Columns are matched by address, so a WriteColumn counts only when it points at this
        // exact ColumnDefinition of the table.
        const auto written =
            std::find_if(columns.begin(), columns.end(),
                         [&](const WriteColumn& each) { return each.column == &column; });
        if (written == columns.end()) {
            if (insert && column.requiredAtInsert())
                refuse(column, " is required");
        } else if (column.notNull && isSqlNull(written->value)) {
            refuse(column, " must not be null");
        }
    }
    if (!fields.isEmpty()) {
        throw InvalidDataError("Invalid data for " + std::string(table.name) + ": " + problems +
                                   ".",
                               std::move(fields));
    }
}

} // namespace

void checkInsert(const TableDefinition& table, const std::vector<WriteColumn>& columns) {
    check(table, columns, true);
}

void checkUpdate(const TableDefinition& table, const std::vector<WriteColumn>& columns) {
    check(table, columns, false);
}

} // namespace zorvek
