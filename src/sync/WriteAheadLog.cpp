#include "sync/WriteAheadLog.h"

#include "engine/SqlStatement.h"
#include "sync/KeptFileShape.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace corvane {

namespace {

sqlite3_vfs*& platformVfs()
{
    static sqlite3_vfs* platform = nullptr;
    return platform;
}

// The folder's entry of a new file is on the disk before anything is
// written into the file, so the file is found after a power cut wherever
// its first commit is.
void flushFolderOf(const char* file)
{
    std::string folder(file);
    const auto slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash == 0 ? 1 : slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// A write-ahead log that exists is opened without the create flag: SQLite
// flushes the folder at the first commit into every log it opened with it,
// which for a log kept from an earlier run is a flush that protects nothing
// (that run's first commit, or the creation below, flushed its entry). A
// log that does not exist yet is created, and its entry flushed at once.
// An emptied log (copied back, see closeKeepingSmallLog) exists too, though
// the platform's access check calls an empty file missing.
int openLog(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    sqlite3_vfs* platform = platformVfs();
    const bool log = (flags & SQLITE_OPEN_WAL) != 0 && (flags & SQLITE_OPEN_CREATE) != 0 && name != nullptr;
    if (!log)
        return platform->xOpen(platform, name, file, flags, outFlags);
    struct stat status { };
    if (::stat(name, &status) == 0 && S_ISREG(status.st_mode)
        && platform->xOpen(platform, name, file, flags & ~SQLITE_OPEN_CREATE, outFlags) == SQLITE_OK)
        return SQLITE_OK;
    const int rc = platform->xOpen(platform, name, file, flags, outFlags);
    if (rc == SQLITE_OK)
        flushFolderOf(name);
    return rc;
}

// The default VFS from the first use on: the one that was the default
// (the platform's) with openLog in front, so that a VFS made the default
// later wraps it as it would the platform's. Every other call goes straight
// to the platform's, which neither reads this structure nor needs its name;
// files without a log (the data files) are opened as before.
void registerKeptLogVfs()
{
    static const int registered = [] {
        static sqlite3_vfs vfs;
        platformVfs() = sqlite3_vfs_find(nullptr);
        vfs = *platformVfs();
        vfs.pNext = nullptr;
        vfs.zName = "corvane-kept-log";
        vfs.xOpen = openLog;
        return sqlite3_vfs_register(&vfs, 1);
    }();
    (void)registered;
}

// Sets up a connection so that closing it keeps the log.
void keepWriteAheadLog(sqlite3* db)
{
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // Nor is it copied back by a commit that finds it large, which a kept
    // log would make every commit do: flushCommit or the close does it.
    sqlite3_wal_autocheckpoint(db, 0);
    // The close that copies it back empties the log rather than removing it.
    int persist = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    engine::executeSql(db, "PRAGMA journal_size_limit = 0");
}

bool logTooLarge(const QString& path)
{
    return QFileInfo(path + QStringLiteral("-wal")).size() > KeptLogLimit;
}

// The flush of a commit written unflushed: the commit is on the disk, in
// the log, once it returns true.
bool flushLog(sqlite3* db)
{
    sqlite3_file* log = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || !log || !log->pMethods)
        return false;
    return log->pMethods->xSync(log, SQLITE_SYNC_NORMAL) == SQLITE_OK;
}

enum class Copy { Done, HeldBack, Failed };

// The copy (synchronous NORMAL) flushes the log before it writes a page into
// the file, and the file after. A copy that found every frame copied already
// found them flushed by the copy that did it. Another connection reading an
// older state (or copying at the same moment) may hold it back, perhaps
// before it flushed anything.
Copy copyLogBack(sqlite3* db)
{
    int frames = -1;
    int copied = -1;
    const int rc = sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &frames, &copied);
    if (rc == SQLITE_OK)
        return frames > 0 && copied == frames ? Copy::Done : Copy::HeldBack;
    return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED ? Copy::HeldBack : Copy::Failed;
}

} // namespace

int openKeptLogFile(const QString& path, const KeptFileShape& shape, int extraFlags, int busyTimeoutMs, sqlite3** db)
{
    registerKeptLogVfs();
    const QByteArray file = QFile::encodeName(path);
    int rc = sqlite3_open_v2(file.constData(), db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | extraFlags, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(*db, busyTimeoutMs);
        sqlite3_extended_result_codes(*db, 1);
        // A file in WAL mode is not copied into by the close either.
        sqlite3_db_config(*db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // Looked at before anything (its mode included) is changed.
        bool ours = false;
        rc = checkKeptFileShape(*db, shape, ours);
        if (rc == SQLITE_OK && !ours)
            rc = SQLITE_NOTADB;
    }
    if (rc != SQLITE_OK) {
        sqlite3_close(*db);
        *db = nullptr;
        return rc;
    }
    // The side files SQLite makes next to it take the file's mode.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    keepWriteAheadLog(*db);
    return SQLITE_OK;
}

QString setKeptFileAside(const QString& path)
{
    // Kept, not overwritten: what it held may still be worth a look.
    QString setAside = path + QStringLiteral(".damaged");
    for (int n = 2; QFile::exists(setAside); ++n)
        setAside = path + QStringLiteral(".damaged-%1").arg(n);
    if (!QFile::rename(path, setAside))
        return QString();
    for (const char* companion : { "-wal", "-shm" }) {
        const QString name = path + QLatin1String(companion);
        if (QFile::exists(name))
            QFile::rename(name, setAside + QLatin1String(companion));
    }
    return setAside;
}

bool flushCommit(sqlite3* db, const QString& path)
{
    if (!logTooLarge(path))
        return flushLog(db);
    switch (copyLogBack(db)) {
    case Copy::Done:
        return true;
    case Copy::HeldBack:
        return flushLog(db);
    case Copy::Failed:
        // A flush that failed is not tried again: the system may have
        // dropped what it could not write and report a second try a success.
        return false;
    }
    return false;
}

void closeKeepingSmallLog(sqlite3* db, const QString& path)
{
    if (!db)
        return;
    // The copy flushes the log and then the file (two flushes, only where
    // no flushed commit of the run copied it): the log is emptied only once
    // its pages are on the disk in the file; and the run after it flushes
    // the new log's header once, so a commit written over the old log's
    // pages is never mistaken for one of them.
    if (logTooLarge(path))
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    sqlite3_close_v2(db);
}

} // namespace corvane
