#include "settings/IniFile.h"

#include "base/Messages.h"
#include "base/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace corvane {

std::optional<IniDocument> readIniFile(const QString& path, FileProblem* problem)
{
    FileProblem refused;
    const std::optional<QByteArray> text = readRegularFile(path, TextFileBound, refused);
    if (text)
        return IniDocument::parse(*text);
    if (refused.kind == FileProblem::Kind::Missing)
        return IniDocument {};
    if (problem)
        *problem = refused;
    return std::nullopt;
}

namespace {

// The document written into a new owner-only file beside path and renamed
// over it, without a flush (IniFlush::Deferred).
bool replaceUnflushed(const QString& path, const QByteArray& text, QString* error)
{
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC); // mode 0600
    int problem = fd < 0 ? errno : 0;
    for (qsizetype done = 0; problem == 0 && done < text.size();) {
        const ssize_t written = ::write(fd, text.constData() + done, static_cast<std::size_t>(text.size() - done));
        if (written > 0)
            done += written;
        else if (written == 0 || errno != EINTR)
            problem = written == 0 ? ENOSPC : errno;
    }
    // close reports a write the system could not place (a full disk).
    if (fd >= 0 && ::close(fd) != 0 && problem == 0)
        problem = errno;
    if (problem == 0 && ::rename(temporary.constData(), target.constData()) != 0)
        problem = errno;
    if (problem == 0)
        return true;
    if (fd >= 0)
        ::unlink(temporary.constData());
    if (error)
        *error = problem == ENOSPC || problem == EDQUOT ? Messages::diskFull(QFileInfo(path).absolutePath())
                                                        : QString::fromLocal8Bit(std::strerror(problem));
    return false;
}

// Qt says no room as a resource error (ENOSPC); a spent quota in the
// system's words, which are taken for the same.
QString writeProblem(const QSaveFile& file, const QString& path)
{
    const bool full = file.error() == QFileDevice::ResourceError
        || file.errorString() == QString::fromLocal8Bit(std::strerror(EDQUOT));
    return full ? Messages::diskFull(QFileInfo(path).absolutePath()) : file.errorString();
}

} // namespace

bool writeIniFile(const QString& path, const IniDocument& document, QString* error, IniFlush flush)
{
    if (flush == IniFlush::Deferred)
        return replaceUnflushed(path, document.serialise(), error);
    QSaveFile file(path);
    const auto failed = [&file, &path, error] {
        if (error)
            *error = writeProblem(file, path);
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed();
    // Set on the temporary file, so the renamed file is never readable by others.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return failed();
    const QByteArray text = document.serialise();
    // Flushed here: a full disk reported only by the flush inside commit()
    // would still rename an empty file over the settings.
    if (file.write(text) != text.size() || !file.flush())
        return failed();
    if (!file.commit()) {
        if (error)
            *error = writeProblem(file, path);
        return false;
    }
    return true;
}

QString ReadIniValue(const QString& path, const QString& section, const QString& key, const QString& defaultValue)
{
    if (path.isEmpty())
        return defaultValue;
    const auto document = readIniFile(path);
    const auto value = document ? document->value(section, key) : std::nullopt;
    return value.value_or(defaultValue);
}

bool WriteIniValue(const QString& path, const QString& section, const QString& key, const QString& value)
{
    if (path.isEmpty() || section.trimmed().isEmpty() || key.trimmed().isEmpty() || QFileInfo(path).isDir())
        return false;
    auto document = readIniFile(path);
    if (!document)
        return false;
    document->setValue(section, key, value);
    return writeIniFile(path, *document);
}

} // namespace corvane
