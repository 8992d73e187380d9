#pragma once

#include <QString>

struct sqlite3;

namespace corvane {

// Why a write to one of Corvane's own SQLite files at path failed, in words
// a person can act on: "the disk holding /home/ann/.local/state/Corvane is
// full" for a full disk or a spent quota, SQLite's own words otherwise.
QString keptFileProblem(sqlite3* db, int sqliteCode, const QString& path);

} // namespace corvane
