#include "engine/SqliteResult.h"

#include <sqlite3.h>

namespace corvane::engine {

EngineResult engineResultOf(int sqliteCode)
{
    switch (sqliteCode & 0xFF) { // the primary code; extended codes refine it
    case SQLITE_NOTADB:
        return Vmx::NotADatabase;
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
        return Vmx::Corrupt;
    case SQLITE_ERROR:
        return Vmx::NotADatabase; // a missing table or column: not our schema
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Vmx::Busy;
    default:
        return Vmx::IoError; // I/O, full disk, a file turned read-only, out of memory
    }
}

} // namespace corvane::engine
