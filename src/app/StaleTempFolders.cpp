#include "app/StaleTempFolders.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

bool isTempFolderName(const QString& name)
{
    const QLatin1String prefix(TempFolderPrefix);
    return name.size() == prefix.size() + 6 && name.startsWith(prefix);
}

bool ownedRegularFile(int fd)
{
    struct stat status { };
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid();
}

// A folder of this user's that has stood without a lock file this long
// was left by a run killed before it placed its lock, or while its folder
// was being removed; a starting run places its lock within moments.
constexpr time_t LocklessFolderAge = 5 * 60; // seconds since the folder last changed

struct RunLockFile {
    int fd = -1; // the folder's lock file of this user, opened without following links
    bool abandoned = false; // a folder of this user without a lock file, unchanged for LocklessFolderAge
};

RunLockFile openRunLock(const QString& folder)
{
    RunLockFile lock;
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return lock;
    struct stat status { };
    if (::fstat(dirFd, &status) == 0 && status.st_uid == ::geteuid()) {
        lock.fd = ::openat(dirFd, RunLockName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        lock.abandoned = lock.fd < 0 && errno == ENOENT && ::time(nullptr) - status.st_mtime >= LocklessFolderAge;
    }
    ::close(dirFd);
    if (lock.fd >= 0 && !ownedRegularFile(lock.fd)) {
        ::close(lock.fd);
        lock.fd = -1;
    }
    return lock;
}

} // namespace

RunLock::RunLock(const QString& folder)
{
    const QByteArray draft = QFile::encodeName(folder + QStringLiteral("/") + QLatin1String(RunLockName) + ".new");
    const int fd = ::open(draft.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const QByteArray name = QFile::encodeName(folder + QStringLiteral("/") + QLatin1String(RunLockName));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(draft.constData(), name.constData()) != 0) {
        ::unlink(draft.constData());
        ::close(fd);
        return;
    }
    fd_ = fd;
}

RunLock::~RunLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int removeStaleTempFolders(const QString& parent)
{
    int removed = 0;
    const QDir dir(parent);
    const QStringList names = dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (!isTempFolderName(name))
            continue;
        const QString folder = dir.filePath(name);
        const RunLockFile lock = openRunLock(folder);
        if (lock.abandoned && QDir(folder).removeRecursively())
            ++removed;
        if (lock.fd < 0)
            continue;
        // Held while the folder goes, so that two starting runs do not both
        // remove it; a running run holds it and is skipped.
        if (::flock(lock.fd, LOCK_EX | LOCK_NB) == 0 && QDir(folder).removeRecursively())
            ++removed;
        ::close(lock.fd);
    }
    return removed;
}

} // namespace corvane
