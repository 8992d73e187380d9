#pragma once

#include "engine/EngineTypes.h"
#include "engine/RecordLayout.h"

#include <sqlite3.h>

#include <cstdint>

namespace corvane::engine {

// The tables of a data file and the marks that make it one of ours.
//
// A data file is a SQLite database in rollback-journal mode (never WAL, so a
// closed file is complete by itself) with three tables: meta (magic, format
// version, data set, record count), records (key -> encoded fields) and
// dictionary (name -> text).
class FileSchema {
public:
    static constexpr const char* Magic = "CorvaneRecordFile";
    static constexpr std::int64_t Version = 1;

    struct Meta {
        DataSetKind kind = DataSetKind::Appointments;
        std::int64_t recordCount = 0;
    };

    // Settings every connection to a data file uses: rollback journal, and
    // every commit flushed to disk before it returns.
    static int applyConnectionSettings(sqlite3* db);
    // Creates the tables of an empty database and marks it as a data file of
    // kind, in one transaction. A SQLite result code.
    static int create(sqlite3* db, DataSetKind kind);
    // Checks that db is a data file of ours and reads its meta table.
    // Vmx::NotADatabase for a foreign or unknown-version file, Vmx::Corrupt or
    // Vmx::IoError when it cannot be read.
    static EngineResult readMeta(sqlite3* db, Meta& meta);
};

} // namespace corvane::engine
