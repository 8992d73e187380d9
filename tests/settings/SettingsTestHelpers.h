#pragma once

#include <QString>

#include <sys/stat.h>

#include <ostream>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace corvane::test {

// The permission bits of a file or folder (0600, 0700 ...); -1 when missing.
inline int modeOf(const QString& path)
{
    struct stat info { };
    if (::stat(path.toLocal8Bit().constData(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 07777);
}

} // namespace corvane::test
