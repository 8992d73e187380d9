#pragma once

#include <QString>

namespace corvane {

// An exclusive advisory lock (flock) on a lock file, held for the object's
// lifetime: runs of Corvane in other processes, and other store objects in
// this one, that take the same lock wait for each other. The lock file is
// made owner-only and left in place (removing it would let two runs lock two
// different files). locked() is false when the file cannot be opened; the
// caller then goes on unlocked rather than not at all.
class FileLock {
public:
    explicit FileLock(const QString& lockFile);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool locked() const { return locked_; }

private:
    int fd_ = -1;
    bool locked_ = false;
};

} // namespace corvane
