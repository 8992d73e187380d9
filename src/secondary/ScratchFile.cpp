#include "secondary/ScratchFile.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace corvane {

ScratchFile::ScratchFile(const QString& name)
    : name_(name)
    , file_(name + QStringLiteral(".part"))
{
}

ScratchFile::~ScratchFile()
{
    cancelWriting();
}

bool ScratchFile::open(QIODevice::OpenMode mode)
{
    if (mode != QIODevice::WriteOnly) {
        error_ = QStringLiteral("a scratch file is written only");
        return false;
    }
    return file_.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

qint64 ScratchFile::write(const char* data, qint64 size)
{
    return file_.write(data, size);
}

bool ScratchFile::commit()
{
    if (!file_.isOpen())
        return false;
    file_.close();
    if (file_.error() != QFileDevice::NoError) {
        cancelWriting();
        return false;
    }
    // rename(2) replaces the final name in one step; QFile::rename would not.
    if (std::rename(QFile::encodeName(file_.fileName()).constData(), QFile::encodeName(name_).constData()) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        cancelWriting();
        return false;
    }
    return true;
}

void ScratchFile::cancelWriting()
{
    if (file_.isOpen())
        file_.close();
    if (QFileInfo::exists(file_.fileName()))
        QFile::remove(file_.fileName());
}

QString ScratchFile::errorString() const
{
    return error_.isEmpty() ? file_.errorString() : error_;
}

bool flushFolderOf(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool flushed = ::fsync(fd) == 0;
    return ::close(fd) == 0 && flushed;
}

} // namespace corvane
