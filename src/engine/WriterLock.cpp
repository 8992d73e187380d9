/*
 * Marks a writer by holding an exclusive, non-blocking flock on a descriptor opened for the given
 * path. acquire drops any lock already held, opens the file and locks it, and keeps the descriptor
 * only when the lock succeeds. release and the destructor close it. Moves hand the descriptor over
 * and leave -1 behind.
 */
#include "engine/WriterLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace corvane::engine {

WriterLock::~WriterLock()
{
    release();
}

WriterLock::WriterLock(WriterLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
{
}

WriterLock& WriterLock::operator=(WriterLock&& other) noexcept
{
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

WriterLock::Status WriterLock::acquire(const std::string& lockedPath)
{
    release();
    const int fd = ::open(lockedPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Status::Failed;
    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // errno is read before close, which may overwrite it; EWOULDBLOCK means another descriptor
        // already holds the lock.
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? Status::HeldElsewhere : Status::Failed;
    }
    fd_ = fd;
    return Status::Acquired;
}

void WriterLock::release()
{
    if (fd_ >= 0)
        ::close(fd_); // closing the descriptor drops its flock
    fd_ = -1;
}

} // namespace corvane::engine
