#pragma once

#include "engine/EngineTypes.h"

namespace corvane::engine {

// The engine result for a failed SQLite call (any code but SQLITE_OK,
// SQLITE_ROW and SQLITE_DONE): damage, a foreign file, or an I/O failure.
// Never Vmx::Ok, Vmx::NotFound or Vmx::EndOfRecords, so a read error can not
// pass for the end of the records.
// systemErrno, where known (sqlite3_system_errno), tells a write refused
// for the user's quota from other I/O failures.
EngineResult engineResultOf(int sqliteCode, int systemErrno = 0);

} // namespace corvane::engine
