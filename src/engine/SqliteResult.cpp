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
    default:
        return Vmx::IoError; // I/O, full disk, a file turned read-only, locks held too long, out of memory
    }
}

} // namespace corvane::engine
