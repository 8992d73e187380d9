/*
 * Wraps the platform's SQLite VFS so tests can make one chosen file operation fail. faultVfs
 * copies the default VFS under the name "corvane-fault", replacing only open and delete. Each
 * opened file is a FaultFile header followed by the platform's file, and its methods pass every
 * call through. A process-wide FaultState holds the watched folder prefixes, one call counter per
 * operation and the armed target. failsNow counts each write, sync, lock or delete on a watched
 * path and fires once at the armed count. Tests call install, then watch, then arm or countOnly,
 * and read count and fired afterwards.
 */
#include "support/FaultVfs.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace corvane::test {

namespace {

// Size of counts, which is indexed by an Operation cast to size_t.
constexpr std::size_t OperationCount = 4;

struct FaultState {
    sqlite3_vfs* real = nullptr; // the platform's VFS, which does the work
    std::vector<std::string> folders; // watched, each ending with '/'
    std::array<int, OperationCount> counts {};
    bool armed = false;
    FaultVfs::Operation operation = FaultVfs::Operation::Write;
    int failAt = 0;
    bool fired = false;
};

// A function-local static, created on first use and shared by every connection in the process.
FaultState& state()
{
    static FaultState instance;
    return instance;
}

bool isWatched(const char* path)
{
    if (!path)
        return false; // a temporary file of SQLite's own
    for (const std::string& folder : state().folders)
        if (std::strncmp(path, folder.c_str(), folder.size()) == 0)
            return true;
    return false;
}

// Counts a call and answers whether it is the one to fail.
bool failsNow(FaultVfs::Operation operation)
{
    FaultState& s = state();
    // Counts even when not armed, so a countOnly run can measure how many calls a step makes. The
    // first call yields 1: arm(Write, 3) fails the third watched write after arming.
    const int count = ++s.counts[static_cast<std::size_t>(operation)];
    if (!s.armed || s.fired || operation != s.operation || count != s.failAt)
        return false;
    // Set so that only one call fails per arm.
    s.fired = true;
    return true;
}

// Our file: the state we keep, then the platform's file right after it.
struct FaultFile {
    // Must come first, so the sqlite3_file pointer SQLite hands back can be cast to FaultFile.
    // real points just past this struct, inside the same szOsFile-sized block.
    sqlite3_file base;
    sqlite3_file* real;
    bool watched;
};

sqlite3_file* realOf(sqlite3_file* file)
{
    return reinterpret_cast<FaultFile*>(file)->real;
}
bool watchedFile(sqlite3_file* file)
{
    return reinterpret_cast<FaultFile*>(file)->watched;
}

int faultClose(sqlite3_file* file)
{
    sqlite3_file* real = realOf(file);
    // Closes the platform's file only if its open set methods.
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
}

int faultRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    sqlite3_file* real = realOf(file);
    return real->pMethods->xRead(real, buffer, amount, offset);
}

int faultWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    // Only watched files can fail here; all other writes pass straight through.
    if (watchedFile(file) && failsNow(FaultVfs::Operation::Write))
        return SQLITE_IOERR_WRITE;
    sqlite3_file* real = realOf(file);
    return real->pMethods->xWrite(real, buffer, amount, offset);
}

int faultTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    sqlite3_file* real = realOf(file);
    return real->pMethods->xTruncate(real, size);
}

// A sync of a watched file is answered without the platform's flush: it
// changes nothing a test can see short of a power cut, and it is by far the
// slowest call of a run.
int faultSync(sqlite3_file* file, int flags)
{
    // Files outside the watched folders are still synced by the platform.
    if (!watchedFile(file)) {
        sqlite3_file* real = realOf(file);
        return real->pMethods->xSync(real, flags);
    }
    return failsNow(FaultVfs::Operation::Sync) ? SQLITE_IOERR_FSYNC : SQLITE_OK;
}

int faultFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    sqlite3_file* real = realOf(file);
    return real->pMethods->xFileSize(real, size);
}

int faultLock(sqlite3_file* file, int level)
{
    // The armed lock failure is reported as SQLITE_BUSY, SQLite's code for a lock held elsewhere.
    if (watchedFile(file) && failsNow(FaultVfs::Operation::Lock))
        return SQLITE_BUSY;
    sqlite3_file* real = realOf(file);
    return real->pMethods->xLock(real, level);
}

int faultUnlock(sqlite3_file* file, int level)
{
    sqlite3_file* real = realOf(file);
    return real->pMethods->xUnlock(real, level);
}

int faultCheckReservedLock(sqlite3_file* file, int* reserved)
{
    sqlite3_file* real = realOf(file);
    return real->pMethods->xCheckReservedLock(real, reserved);
}

int faultFileControl(sqlite3_file* file, int op, void* argument)
{
    sqlite3_file* real = realOf(file);
    return real->pMethods->xFileControl(real, op, argument);
}

int faultSectorSize(sqlite3_file* file)
{
    sqlite3_file* real = realOf(file);
    return real->pMethods->xSectorSize(real);
}

int faultDeviceCharacteristics(sqlite3_file* file)
{
    sqlite3_file* real = realOf(file);
    return real->pMethods->xDeviceCharacteristics(real);
}

int faultShmMap(sqlite3_file* file, int page, int pageSize, int extend, void volatile** memory)
{
    sqlite3_file* real = realOf(file);
    return real->pMethods->xShmMap(real, page, pageSize, extend, memory);
}

int faultShmLock(sqlite3_file* file, int offset, int n, int flags)
{
    sqlite3_file* real = realOf(file);
    return real->pMethods->xShmLock(real, offset, n, flags);
}

void faultShmBarrier(sqlite3_file* file)
{
    sqlite3_file* real = realOf(file);
    real->pMethods->xShmBarrier(real);
}

int faultShmUnmap(sqlite3_file* file, int deleteFlag)
{
    sqlite3_file* real = realOf(file);
    return real->pMethods->xShmUnmap(real, deleteFlag);
}

int faultFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** page)
{
    sqlite3_file* real = realOf(file);
    return real->pMethods->xFetch(real, offset, amount, page);
}

int faultUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page)
{
    sqlite3_file* real = realOf(file);
    return real->pMethods->xUnfetch(real, offset, page);
}

// Version 3 of the method table, with every slot filled by a forwarding function.
const sqlite3_io_methods FaultMethods = {
    3,
    faultClose,
    faultRead,
    faultWrite,
    faultTruncate,
    faultSync,
    faultFileSize,
    faultLock,
    faultUnlock,
    faultCheckReservedLock,
    faultFileControl,
    faultSectorSize,
    faultDeviceCharacteristics,
    faultShmMap,
    faultShmLock,
    faultShmBarrier,
    faultShmUnmap,
    faultFetch,
    faultUnfetch,
};

int faultOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* ours = reinterpret_cast<FaultFile*>(file);
    // Left null when the platform's open fails, so SQLite gets no methods for a file that never
    // opened.
    ours->base.pMethods = nullptr; // until the platform's file is open
    ours->real = reinterpret_cast<sqlite3_file*>(ours + 1);
    // Whether a file is watched is decided once, from its name at open.
    ours->watched = isWatched(name);
    sqlite3_vfs* real = state().real;
    const int rc = real->xOpen(real, name, ours->real, flags, outFlags);
    // Every method is passed on, so ours may claim what the platform's file offers.
    if (ours->real->pMethods && ours->real->pMethods->iVersion >= FaultMethods.iVersion)
        ours->base.pMethods = &FaultMethods;
    else if (ours->real->pMethods) {
        // A platform file offering fewer methods than version 3 is closed, and the open is
        // refused.
        ours->real->pMethods->xClose(ours->real);
        return SQLITE_CANTOPEN;
    }
    // The platform's result is returned as is, failures included.
    return rc;
}

int faultDelete(sqlite3_vfs*, const char* name, int syncFolder)
{
    // Deleting a watched file, such as a journal, can be made to fail.
    if (isWatched(name) && failsNow(FaultVfs::Operation::Delete))
        return SQLITE_IOERR_DELETE;
    sqlite3_vfs* real = state().real;
    return real->xDelete(real, name, syncFolder);
}

// Everything else goes to the platform's VFS as it is: its other methods
// neither read our part of the structure nor need our name.
sqlite3_vfs& faultVfs()
{
    static sqlite3_vfs vfs = [] {
        // The default VFS at first call, taken before this one is registered as the default.
        sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
        state().real = real;
        sqlite3_vfs copy = *real;
        copy.pNext = nullptr;
        copy.zName = "corvane-fault";
        // Room for our header plus the platform's own file structure, in that order.
        copy.szOsFile = static_cast<int>(sizeof(FaultFile)) + real->szOsFile;
        copy.xOpen = faultOpen;
        copy.xDelete = faultDelete;
        return copy;
    }();
    return vfs;
}

// A folder as SQLite names the files in it: absolute, links resolved.
std::string folderPrefix(const QString& folder)
{
    // canonicalFilePath is empty for a folder that does not exist; the absolute path is used then.
    // A trailing '/' is always added.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString absolute = canonical.isEmpty() ? QDir(folder).absolutePath() : canonical;
    return (absolute.endsWith(QLatin1Char('/')) ? absolute : absolute + QLatin1Char('/')).toStdString();
}

} // namespace

void FaultVfs::install()
{
    // The static initializer registers the VFS only once per process. The 1 makes it the default,
    // so connections opened afterwards use it.
    static const int registered = sqlite3_vfs_register(&faultVfs(), 1);
    (void)registered;
}

void FaultVfs::watch(const QStringList& folders)
{
    // Replaces the watched list instead of adding to it.
    state().folders.clear();
    for (const QString& folder : folders)
        state().folders.push_back(folderPrefix(folder));
}

void FaultVfs::arm(Operation operation, int n)
{
    FaultState& s = state();
    // Counters reset and fired cleared, so n is counted from this call.
    s.counts = {};
    s.armed = true;
    s.operation = operation;
    s.failAt = n;
    s.fired = false;
}

void FaultVfs::countOnly()
{
    // Resets the counters without arming, for a run that only measures.
    FaultState& s = state();
    s.counts = {};
    s.armed = false;
    s.fired = false;
}

void FaultVfs::disarm()
{
    // Counters and fired are kept, so a test can still read them after disarming.
    state().armed = false;
}

int FaultVfs::count(Operation operation)
{
    return state().counts[static_cast<std::size_t>(operation)];
}

bool FaultVfs::fired()
{
    return state().fired;
}

const char* FaultVfs::name(Operation operation)
{
    switch (operation) {
    case Operation::Write:
        return "Write";
    case Operation::Sync:
        return "Sync";
    case Operation::Lock:
        return "Lock";
    case Operation::Delete:
        return "Delete";
    }
    // Returned for any value outside the four cases.
    return "?";
}

} // namespace corvane::test
