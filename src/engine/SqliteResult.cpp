#include "engine/SqliteResult.h"

#include <sqlite3.h>

#include <cerrno>

namespace corvane::engine {

EngineResult engineResultOf(int sqliteCode, int systemErrno)
{
    // SQLite says SQLITE_FULL for ENOSPC only; a quota spent is a write error.
    if ((sqliteCode & 0xFF) == SQLITE_IOERR && (systemErrno == ENOSPC || systemErrno == EDQUOT))
        return Vmx::DiskFull;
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
    case SQLITE_FULL:
        return Vmx::DiskFull;
    default:
        return Vmx::IoError; // I/O, a file turned read-only, out of memory
    }
}

} // namespace corvane::engine
