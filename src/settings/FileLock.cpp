/*
 * Opens or creates the lock file, then blocks in flock until the exclusive lock is granted.
 */
#include "settings/FileLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace corvane {

FileLock::FileLock(const QString& lockFile)
{
    const QByteArray name = QFile::encodeName(lockFile);
    fd_ = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0)
        return;
    int rc = 0;
    // A signal can interrupt flock with EINTR before the lock is held, so the call is retried.
    do {
        rc = ::flock(fd_, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    locked_ = rc == 0;
}

FileLock::~FileLock()
{
    if (fd_ >= 0)
        ::close(fd_); // releases the lock
}

} // namespace corvane
