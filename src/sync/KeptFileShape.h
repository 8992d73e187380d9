#pragma once

#include <initializer_list>
#include <string_view>
#include <vector>

struct sqlite3;

namespace corvane {

// One table a file of Corvane's own may hold: the columns every version of
// it had, and those a later version added (added to an older file when it
// is opened).
struct KeptTable {
    std::string_view name;
    std::vector<std::string_view> columns;
    std::vector<std::string_view> addedColumns = {};
};

// What one of Corvane's own SQLite files in the state folder may hold: its
// tables, and its indexes and triggers by name. A file holding anything else
// (another program's tables or columns, a view, a version or application
// number Corvane never sets) is not Corvane's, and is never written into.
struct KeptFileShape {
    std::vector<KeptTable> tables;
    std::vector<std::string_view> otherObjects = {};
};

// Whether db holds nothing but shape allows (a file without tables does);
// a SQLite result code, SQLITE_OK when the file could be read.
int checkKeptFileShape(sqlite3* db, const KeptFileShape& shape, bool& ours);

} // namespace corvane
