/*
 * Checks an open SQLite file against a KeptFileShape in three stages: the header's application and
 * user-version numbers, then every object listed in sqlite_master, then the columns of each known
 * table found. The verdict goes into ours and the SQLite result code is returned apart from it. A
 * result of SQLITE_OK with ours false means the file was read and is not Corvane's. Each stage
 * runs only while ours is still true.
 */
#include "sync/KeptFileShape.h"

#include "engine/SqlStatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>

namespace corvane {

namespace {

using engine::SqlStatement;

template <typename List> bool holds(const List& list, std::string_view name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

const KeptTable* tableNamed(const KeptFileShape& shape, std::string_view name)
{
    const auto it = std::find_if(
        shape.tables.begin(), shape.tables.end(), [name](const KeptTable& table) { return table.name == name; });
    return it == shape.tables.end() ? nullptr : &*it;
}

// Corvane sets neither: a file carrying one was made by another program.
int checkHeaderNumbers(sqlite3* db, bool& ours)
{
    SqlStatement numbers;
    int rc = numbers.prepare(db,
        "SELECT a.application_id, v.user_version FROM pragma_application_id() a, "
        "pragma_user_version() v");
    if (rc != SQLITE_OK)
        return rc;
    rc = numbers.step();
    if (rc != SQLITE_ROW)
        return rc == SQLITE_DONE ? SQLITE_CORRUPT : rc;
    // Both numbers must be zero. Any nonzero application_id or user_version marks the file as not
    // ours.
    ours = numbers.columnInt64(0) == 0 && numbers.columnInt64(1) == 0;
    return SQLITE_OK;
}

// Every column of the table is known, and none of those it always had is missing.
int checkColumns(sqlite3* db, const KeptTable& table, bool& ours)
{
    SqlStatement columns;
    int rc = columns.prepare(db, "SELECT name FROM pragma_table_info(?1)");
    if (rc != SQLITE_OK)
        return rc;
    columns.bindText(1, table.name);
    std::vector<std::string> present;
    while ((rc = columns.step()) == SQLITE_ROW)
        present.emplace_back(columns.columnText(0));
    if (rc != SQLITE_DONE)
        return rc;
    // The check runs both ways. Each present column must be listed as a base or an added column,
    // and each base column must be present. Added columns may be absent, as in an older file.
    ours = std::all_of(present.begin(), present.end(), [&table](const std::string& column) {
        return holds(table.columns, column) || holds(table.addedColumns, column);
    }) && std::all_of(table.columns.begin(), table.columns.end(), [&present](std::string_view column) {
        return holds(present, column);
    });
    return SQLITE_OK;
}

} // namespace

int checkKeptFileShape(sqlite3* db, const KeptFileShape& shape, bool& ours)
{
    // Set before any read, so an early error return leaves ours false.
    ours = false;
    int rc = checkHeaderNumbers(db, ours);
    if (rc != SQLITE_OK || !ours)
        return rc;
    SqlStatement objects;
    rc = objects.prepare(db, "SELECT type, name FROM sqlite_master");
    if (rc != SQLITE_OK)
        return rc;
    std::vector<const KeptTable*> tables;
    // Stops at the first object that is not allowed. rc is then still SQLITE_ROW, which the check
    // below accepts.
    while (ours && (rc = objects.step()) == SQLITE_ROW) {
        const std::string_view type = objects.columnText(0);
        const std::string_view name = objects.columnText(1);
        if (name.starts_with("sqlite_"))
            continue; // SQLite's own: automatic indexes, the AUTOINCREMENT counters
        const KeptTable* table = type == "table" ? tableNamed(shape, name) : nullptr;
        if (table)
            tables.push_back(table);
        else
            ours = type != "table" && type != "view" && holds(shape.otherObjects, name);
    }
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        return rc;
    objects.reset();
    for (const KeptTable* table : tables) {
        if (!ours)
            break;
        if ((rc = checkColumns(db, *table, ours)) != SQLITE_OK)
            return rc;
    }
    // SQLITE_OK even when ours is false, because the verdict lives in ours alone.
    return SQLITE_OK;
}

} // namespace corvane
