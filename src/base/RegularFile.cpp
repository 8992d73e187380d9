#include "base/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

QString kindText(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("is a named pipe");
    if (S_ISDIR(mode))
        return QStringLiteral("is a folder");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("is a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("is a socket");
    return QStringLiteral("is not a regular file");
}

FileProblem problemOf(int error)
{
    switch (error) {
    case ENOENT:
        return { FileProblem::Kind::Missing, QStringLiteral("does not exist") };
    case ELOOP:
        return { FileProblem::Kind::NotRegular, QStringLiteral("is a loop of symbolic links") };
    default:
        return { FileProblem::Kind::Unreadable,
            QStringLiteral("cannot be opened (%1)").arg(QString::fromLocal8Bit(std::strerror(error))) };
    }
}

} // namespace

int openRegularFile(const QString& path, int flags, FileProblem& problem)
{
    if (path.isEmpty()) {
        problem = { FileProblem::Kind::Missing, QStringLiteral("has no name") };
        return -1;
    }
    // O_NONBLOCK: a named pipe opens at once instead of waiting for its
    // other end, and is then refused below.
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        const int error = errno;
        // A named pipe without a reader refuses a writer (ENXIO), a folder
        // a writer (EISDIR): what the path is says more than the error.
        struct stat status { };
        const bool other = error != ENOENT && error != ELOOP
            && ::stat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISREG(status.st_mode);
        problem = other ? FileProblem { FileProblem::Kind::NotRegular, kindText(status.st_mode) } : problemOf(error);
        return -1;
    }
    struct stat status { };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        problem = { FileProblem::Kind::NotRegular, kindText(status.st_mode) };
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, FileProblem& problem)
{
    const int fd = openRegularFile(path, O_RDONLY, problem);
    if (fd < 0)
        return std::nullopt;
    // Read to the bound and one byte past it, whatever the file claims its size is.
    QByteArray content(maxBytes + 1, Qt::Uninitialized);
    qint64 got = 0;
    while (got < content.size()) {
        const ssize_t n = ::read(fd, content.data() + got, static_cast<size_t>(content.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            problem = { FileProblem::Kind::Unreadable,
                QStringLiteral("cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))) };
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    if (got > maxBytes) {
        problem = { FileProblem::Kind::TooLarge, largerThanText(maxBytes) };
        return std::nullopt;
    }
    content.truncate(got);
    return content;
}

std::optional<FileProblem> regularFileProblem(const QString& path)
{
    // Looked at, never opened: closing a descriptor of a file would drop the
    // locks SQLite holds on it in this process.
    struct stat status { };
    if (path.isEmpty())
        return FileProblem { FileProblem::Kind::Missing, QStringLiteral("has no name") };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return problemOf(errno);
    if (!S_ISREG(status.st_mode))
        return FileProblem { FileProblem::Kind::NotRegular, kindText(status.st_mode) };
    return std::nullopt;
}

QString largerThanText(qint64 bytes)
{
    constexpr qint64 KiB = 1024;
    constexpr qint64 MiB = 1024 * KiB;
    if (bytes % MiB == 0)
        return QStringLiteral("is larger than %1 MiB").arg(bytes / MiB);
    if (bytes % KiB == 0)
        return QStringLiteral("is larger than %1 KiB").arg(bytes / KiB);
    return QStringLiteral("is larger than %1 bytes").arg(bytes);
}

QString fileProblemText(const QString& role, const QString& path, const FileProblem& problem)
{
    return QStringLiteral("%1 %2 %3").arg(role, path, problem.what);
}

} // namespace corvane
