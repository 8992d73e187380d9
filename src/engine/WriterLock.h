#pragma once

#include <string>

namespace corvane::engine {

// The mark that one handle has a database open for writing: an exclusive
// advisory lock (flock) on the database's companion file, held until the
// handle closes. A second writer, in this process or another, is refused and
// can open the database read-only instead.
//
// The lock sits on the companion, not the data file: SQLite keeps POSIX locks
// on the data file, and closing any other descriptor of that file in this
// process would silently drop them.
class WriterLock {
public:
    enum class Status { Acquired, HeldElsewhere, Failed };

    WriterLock() = default;
    ~WriterLock();
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    WriterLock(WriterLock&& other) noexcept;
    WriterLock& operator=(WriterLock&& other) noexcept;

    Status acquire(const std::string& lockedPath);
    void release();

private:
    int fd_ = -1;
};

} // namespace corvane::engine
