/*
 * Takes a fingerprint of a SQLite database file from its stat data and its 100-byte header,
 * without opening it through SQLite. A file stays unknown when a -wal or -journal file lies beside
 * it, it is not a regular file, its header is short, or its header is not rollback-journal format
 * with a valid change counter. sameFile compares every field through text(). oneCommitLater
 * compares only the file identity and the counter.
 */
#include "database/FileFingerprint.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace corvane {

namespace {

// The SQLite database header is 100 bytes long; the change counter sits at offset 24 and the
// version-valid-for number at 92.
constexpr std::size_t HeaderSize = 100;

std::uint32_t bigEndian32(const unsigned char* bytes)
{
    // Header integers are stored big-endian: bytes 00 00 01 02 give 258.
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8)
        | std::uint32_t(bytes[3]);
}

bool exists(const QByteArray& path)
{
    struct stat status { };
    // lstat, so even a dangling symbolic link named -wal or -journal makes the file unknown.
    return ::lstat(path.constData(), &status) == 0;
}

std::int64_t nanoseconds(const struct timespec& time)
{
    // Example: 1 s and 5 ns give 1000000005.
    return std::int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

} // namespace

std::string FileFingerprint::text() const
{
    if (!known)
        return {};
    return std::to_string(device) + ':' + std::to_string(inode) + ':' + std::to_string(size) + ':'
        + std::to_string(modifiedNs) + ':' + std::to_string(changedNs) + ':' + std::to_string(changeCounter);
}

FileFingerprint fileFingerprint(const QString& path)
{
    FileFingerprint fingerprint;
    const QByteArray file = QFile::encodeName(path);
    // The sidecar check runs before the file is opened.
    if (file.isEmpty() || exists(file + "-wal") || exists(file + "-journal"))
        return fingerprint;
    const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fingerprint;
    struct stat status { };
    std::array<unsigned char, HeaderSize> header {};
    // A short pread leaves read false, so the fingerprint stays unknown.
    const bool read = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)
        && ::pread(fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size());
    ::close(fd);
    // Rollback-journal mode (format bytes 1), and a counter that the last
    // writer kept: the "version valid for" number equals it.
    if (!read || std::memcmp(header.data(), "SQLite format 3", 16) != 0 || header[18] != 1 || header[19] != 1
        || bigEndian32(&header[24]) != bigEndian32(&header[92]))
        return fingerprint;
    fingerprint.known = true;
    fingerprint.device = status.st_dev;
    fingerprint.inode = status.st_ino;
    fingerprint.size = status.st_size;
    fingerprint.modifiedNs = nanoseconds(status.st_mtim);
    fingerprint.changedNs = nanoseconds(status.st_ctim);
    fingerprint.changeCounter = bigEndian32(&header[24]);
    return fingerprint;
}

bool sameFile(const FileFingerprint& before, const FileFingerprint& later)
{
    return before.known && later.known && before.text() == later.text();
}

bool oneCommitLater(const FileFingerprint& before, const FileFingerprint& later)
{
    // Size and times are not compared, because one commit changes them; the counter must be
    // exactly one higher.
    return before.known && later.known && before.device == later.device && before.inode == later.inode
        && later.changeCounter == before.changeCounter + 1;
}

} // namespace corvane
