#pragma once

#include <QString>

struct sqlite3;

namespace corvane {

// Corvane's own SQLite files in the state folder (the recovery journal, the
// record state) use a write-ahead log. Closing the last connection would copy
// the log into the file and remove it every run: two flushes to the disk,
// and a new log (with flushes of its own) at the next run. Instead the log
// is kept across runs while it is small and copied back only by the close
// that finds it large. A commit never copies it back (SQLite's automatic
// checkpoint): a process that opens a kept log cannot tell which of its
// pages were copied already, so once a kept log passed the automatic limit
// every commit of every run would copy all of it back again.
//
// The log file itself is never removed, only emptied by that copy: SQLite
// flushes the folder at a log's first commit in every process that may have
// created it, and an existing log is opened as existing (see
// openKeptLogFile), so a run's commit costs one flush, not two.

// Opens, creating it if need be, one of Corvane's own SQLite files at path
// (read-write, with extraFlags) for use with a kept log: the file owner-only,
// extended result codes on, and a wait of up to busyTimeoutMs for another
// connection's lock. The caller sets the journal mode and its schema. The
// SQLite result code; on failure *db is closed and null.
int openKeptLogFile(const QString& path, int extraFlags, int busyTimeoutMs, sqlite3** db);
// Closes the connection; copies the log into the file first when it holds
// more than KeptLogLimit bytes (only the last connection does; others leave
// it alone and never wait).
void closeKeepingSmallLog(sqlite3* db, const QString& path);

inline constexpr qint64 KeptLogLimit = 4 * 1024 * 1024; // bytes, about a thousand pages

} // namespace corvane
