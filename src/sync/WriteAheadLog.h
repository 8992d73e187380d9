#pragma once

#include <QString>

struct sqlite3;

namespace corvane {

struct KeptFileShape;

// Corvane's own SQLite files in the state folder (the recovery journal, the
// record state) use a write-ahead log. Closing the last connection would copy
// the log into the file and remove it every run: two flushes to the disk,
// and a new log (with flushes of its own) at the next run. Instead the log
// is kept across runs while it is small and copied back once it has grown
// past KeptLogLimit: by the flush of the run's commit (flushCommit), or by
// the close that finds it large. SQLite's automatic checkpoint never copies
// it: a process that opens a kept log cannot tell which of its pages were
// copied already, so once a kept log passed the automatic limit every
// commit of every run would copy all of it back again.
//
// The log file itself is never removed, only emptied by that copy: SQLite
// flushes the folder at a log's first commit in every process that may have
// created it, and an existing log is opened as existing (see
// openKeptLogFile), so a run's commit costs one flush, not two.

// Opens, creating it if need be, one of Corvane's own SQLite files at path
// (read-write, with extraFlags) for use with a kept log: the file owner-only,
// extended result codes on, and a wait of up to busyTimeoutMs for another
// connection's lock. The caller sets the journal mode and its schema. A file
// that holds more than shape allows is another program's: it is left as it
// was, and the answer is SQLITE_NOTADB, as for a file that is no database.
// The SQLite result code; on failure *db is closed and null.
int openKeptLogFile(const QString& path, const KeptFileShape& shape, int extraFlags, int busyTimeoutMs, sqlite3** db);
// Moves a damaged file (or another program's) at path aside, with its log,
// as path.damaged (path.damaged-2 and on when that is taken); the name it
// now has, or empty when it could not be moved.
QString setKeptFileAside(const QString& path);
// Closes the connection; copies the log into the file first when it still
// holds more than KeptLogLimit bytes (a run whose flushed commit did not
// copy it; only the last connection does; others leave it alone and never
// wait).
void closeKeepingSmallLog(sqlite3* db, const QString& path);

inline constexpr qint64 KeptLogLimit = 4 * 1024 * 1024; // bytes, about a thousand pages

// Makes the commit just written without a flush of its own (synchronous
// NORMAL) durable, at the cost of one flush, which may also copy the log
// into the file: once the log at path has grown past KeptLogLimit, the copy
// flushes the log first (that is the commit's flush) and then the file, and
// the next commit starts the log afresh, so closing finds it small. Such a
// copy costs one flush beyond the commit's, not two at the close and a
// third in the next run. False when the log could not be flushed: the
// commit may then be lost in a power cut.
bool flushCommit(sqlite3* db, const QString& path);

} // namespace corvane
