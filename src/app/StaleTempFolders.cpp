#include "app/StaleTempFolders.h"

#include <QDir>
#include <QFile>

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

// Opens the folder's lock file without following links; -1 when the folder
// is not a folder of this user holding a lock file of this user.
int openRunLock(const QString& folder)
{
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return -1;
    struct stat status { };
    int lockFd = -1;
    if (::fstat(dirFd, &status) == 0 && status.st_uid == ::geteuid())
        lockFd = ::openat(dirFd, RunLockName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    ::close(dirFd);
    if (lockFd >= 0 && !ownedRegularFile(lockFd)) {
        ::close(lockFd);
        lockFd = -1;
    }
    return lockFd;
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
        const int lockFd = openRunLock(folder);
        if (lockFd < 0)
            continue;
        // Held while the folder goes, so that two starting runs do not both
        // remove it; a running run holds it and is skipped.
        if (::flock(lockFd, LOCK_EX | LOCK_NB) == 0 && QDir(folder).removeRecursively())
            ++removed;
        ::close(lockFd);
    }
    return removed;
}

} // namespace corvane
