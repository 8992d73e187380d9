#include "secondary/FileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <vector>

namespace corvane {

namespace {

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

bool copyContent(QFile& in, QSaveFile& out, QString* error)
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
            return fail(error, QStringLiteral("%1 cannot be written: %2").arg(out.fileName(), out.errorString()));
    }
}

} // namespace

bool CopyFileIntoFolder(const QString& sourceFile, const QString& destinationFolder, QString* error)
{
    const QFileInfo source(sourceFile);
    if (!source.isFile())
        return fail(error, QStringLiteral("%1 is not a file.").arg(sourceFile));
    const QFileInfo folder(destinationFolder);
    if (destinationFolder.isEmpty() || !folder.isDir())
        return fail(error, QStringLiteral("The folder %1 does not exist.").arg(destinationFolder));
    const QFileInfo target(QDir(destinationFolder).filePath(source.fileName()));
    if (target.exists() && target.canonicalFilePath() == source.canonicalFilePath())
        return true;
    if (target.exists() && !target.isFile())
        return fail(error, QStringLiteral("%1 is in the way of the copy.").arg(target.filePath()));

    QFile in(sourceFile);
    if (!in.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("%1 cannot be read: %2").arg(sourceFile, in.errorString()));
    QSaveFile out(target.filePath());
    if (!out.open(QIODevice::WriteOnly))
        return fail(error, QStringLiteral("%1 cannot be written: %2").arg(target.filePath(), out.errorString()));
    if (!copyContent(in, out, error)) {
        out.cancelWriting();
        return false;
    }
    if (!out.commit())
        return fail(error, QStringLiteral("%1 cannot be written: %2").arg(target.filePath(), out.errorString()));
    return true;
}

} // namespace corvane
