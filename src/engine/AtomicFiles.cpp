/*
 * POSIX helpers for replacing a file so its final name never shows partial content. Each does one
 * step: claim an unused name with O_EXCL, fill and fsync it, publish it under a name without
 * overwriting, and fsync the parent folder so the new directory entry itself is durable.
 */
#include "engine/AtomicFiles.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace corvane::engine {

namespace {

// "a/b" gives "a", "/x" gives "/" and "x" gives ".".
std::string parentFolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

std::string claimNewFile(const std::string& prefix)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto name = prefix + std::to_string(QRandomGenerator::global()->generate64());
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        // Only a name clash is worth another random try; any other error ends the search with an
        // empty name.
        if (errno != EEXIST)
            return {};
    }
    return {};
}

int publishNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // EEXIST, a taken target name, is returned as is; only a missing or unsupported flag falls
    // back to linking.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // The file system cannot rename without replacing: a hard link fails
    // just as well when the name is taken.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

void syncParentFolder(const std::string& path)
{
    const int fd = ::open(parentFolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool writeAndSync(const std::string& path, const std::string& bytes)
{
    // No O_CREAT, so the file must already exist, as one from claimNewFile does.
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const auto n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte write counts as failure, so the loop cannot spin forever.
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    // The descriptor is closed even when fsync failed, and both must succeed.
    return ::close(fd) == 0 && synced;
}

} // namespace corvane::engine
