#include "secondary/FileCopy.h"

#include "base/Messages.h"
#include "base/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace corvane {

namespace {

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

// "<file> cannot be written: the disk holding <folder> is full" where the
// system said there is no room (Qt's resource error, or a spent quota),
// the system's words otherwise.
template <typename Output> bool failWriting(QString* error, const Output& out, const QString& reason)
{
    const bool full = out.error() == QFileDevice::ResourceError || reason == QString::fromLocal8Bit(strerror(EDQUOT));
    return fail(error,
        QStringLiteral("%1 cannot be written: %2")
            .arg(out.fileName(), full ? Messages::diskFull(QFileInfo(out.fileName()).absolutePath()) : reason));
}

template <typename Output> bool copyContent(QFile& in, Output& out, QString* error)
{
    constexpr qint64 BlockSize = 256 * 1024;
    std::vector<char> block(BlockSize);
    for (;;) {
        const qint64 got = in.read(block.data(), BlockSize);
        if (got < 0)
            return fail(error, QStringLiteral("%1 cannot be read: %2").arg(in.fileName(), in.errorString()));
        if (got == 0)
            return true;
        if (out.write(block.data(), got) != got)
            return failWriting(error, out, out.errorString());
    }
}

// Writes in into out (a QSaveFile or a ScratchFile) and renames it into place.
template <typename Output> bool writeCopy(QFile& in, Output& out, QString* error)
{
    if (!out.open(QIODevice::WriteOnly))
        return failWriting(error, out, out.errorString());
    if (!copyContent(in, out, error)) {
        out.cancelWriting();
        return false;
    }
    // Flushed before commit(): QSaveFile would rename a file whose last
    // bytes a full disk refused at its own flush.
    if (!out.flush() || !out.commit()) {
        const QString reason = out.errorString();
        const bool failed = failWriting(error, out, reason);
        out.cancelWriting();
        return failed;
    }
    return true;
}

} // namespace

bool copyFileIntoFolder(
    const QString& sourceFile, const QString& destinationFolder, QString* error, FileDurability durability)
{
    const QFileInfo source(sourceFile);
    FileProblem problem;
    const int fd = openRegularFile(sourceFile, O_RDONLY, problem);
    if (fd < 0)
        return fail(error, QStringLiteral("%1 %2.").arg(sourceFile, problem.what));
    QFile in(sourceFile);
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(error, QStringLiteral("%1 cannot be read: %2").arg(sourceFile, in.errorString()));
    }
    const QFileInfo folder(destinationFolder);
    if (destinationFolder.isEmpty() || !folder.isDir())
        return fail(error, QStringLiteral("The folder %1 does not exist.").arg(destinationFolder));
    const QFileInfo target(QDir(destinationFolder).filePath(source.fileName()));
    if (target.exists() && target.canonicalFilePath() == source.canonicalFilePath())
        return true;
    if (target.exists() && !target.isFile())
        return fail(error, QStringLiteral("%1 is in the way of the copy.").arg(target.filePath()));
    if (durability == FileDurability::Scratch) {
        ScratchFile out(target.filePath());
        return writeCopy(in, out, error);
    }
    QSaveFile out(target.filePath());
    if (!writeCopy(in, out, error))
        return false;
    // The new name is on disk before anything that relies on it is recorded.
    if (!flushFolderOf(target.filePath()))
        return fail(error, QStringLiteral("The folder of %1 cannot be flushed to disk.").arg(target.filePath()));
    return true;
}

} // namespace corvane
