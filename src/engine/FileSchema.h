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

    // How far a commit goes before it returns.
    enum class Durability {
        // Flushed to disk, the journal's removal included: a commit that
        // returned survives a power cut, so whatever is recorded after it
        // (a pair's last-sync date) never claims more than the file holds.
        Durable,
        // Written to the file but not flushed: for a private scratch copy
        // that is rebuilt from elsewhere after a crash. A batch is still
        // all or nothing while the program runs.
        Scratch,
    };
    // Settings every writing connection to a data file uses: rollback
    // journal, and the durability asked for.
    static int applyConnectionSettings(sqlite3* db, Durability durability = Durability::Durable);
    // Creates the tables of an empty database and marks it as a data file of
    // kind, in one transaction. A SQLite result code.
    static int create(sqlite3* db, DataSetKind kind);
    // Checks that db is a data file of ours and reads its meta table.
    // Vmx::NotADatabase for a foreign or unknown-version file, Vmx::Corrupt or
    // Vmx::IoError when it cannot be read.
    static EngineResult readMeta(sqlite3* db, Meta& meta);
    // Vmx::Ok when the file can hold count records, Vmx::Corrupt when it is
    // too small for them: a count read from the file is checked before
    // anything is sized by it.
    static EngineResult checkRecordCount(sqlite3* db, std::int64_t count);
};

} // namespace corvane::engine
