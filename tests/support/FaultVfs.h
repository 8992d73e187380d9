#pragma once

#include <QString>
#include <QStringList>

namespace corvane::test {

// A SQLite VFS for tests that makes the file system fail on purpose. It wraps
// the platform's own VFS and becomes the default of the test process, so the
// record engine, which opens every data file through the default VFS, goes
// through it unchanged.
//
// Only files under the watched folders (data files, their rollback journals)
// are counted; everything else passes untouched. While armed, the N-th call of
// the chosen operation from the moment of arming fails once, with the code a
// real failure of that kind gives; every later call goes through again, as
// after a disk that filled up for a moment or a lock another program held.
// A sync of a watched file that does not fail skips the platform's flush,
// which only a power cut could tell from a real one.
//
//     FaultVfs::install();
//     FaultVfs::watch({primaryFolder, secondaryFolder});
//     FaultVfs::arm(FaultVfs::Operation::Sync, 3);
//     ... run the code under test ...
//     const bool hit = FaultVfs::fired();
//     FaultVfs::disarm();
class FaultVfs {
public:
    enum class Operation {
        Write, // xWrite fails with SQLITE_IOERR_WRITE
        Sync, // xSync fails with SQLITE_IOERR_FSYNC
        Lock, // xLock fails with SQLITE_BUSY
        Delete, // xDelete (the rollback journal's removal, the commit point) fails with SQLITE_IOERR_DELETE
    };

    // Registers the VFS as the process's default; later calls do nothing.
    static void install();

    // Counts and faults only files whose path starts with one of these
    // folders. Replaces the earlier list.
    static void watch(const QStringList& folders);

    // Sets every count to zero and arms a fault at the n-th call (n >= 1) of
    // operation, counted from now.
    static void arm(Operation operation, int n);
    // Sets every count to zero and fails nothing: a pass that only counts.
    static void countOnly();
    // Stops failing; the counts stay readable.
    static void disarm();

    // Calls of operation on watched files since the last arm() or countOnly().
    static int count(Operation operation);
    // The armed fault was handed out.
    static bool fired();

    static const char* name(Operation operation);
};

} // namespace corvane::test
