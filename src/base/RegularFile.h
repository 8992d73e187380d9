#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Opening the files Corvane reads or appends to (its settings, job files,
// the run log, its state, companions, backups): only a regular file is
// opened (a symbolic link is followed to one), and never in a way that
// blocks, since a named pipe would wait for a writer for ever and a device
// such as /dev/zero never ends. A refusal says what the path is instead,
// in words a person can act on: "is a named pipe", "is larger than 1 MiB".
namespace corvane {

// 1 MiB: the bound of the small text files Corvane reads whole (settings,
// job files), many times what they ever hold.
constexpr qint64 TextFileBound = 1024 * 1024;

struct FileProblem {
    enum class Kind { Missing, NotRegular, TooLarge, Unreadable };
    Kind kind = Kind::Unreadable;
    QString what; // "is a named pipe", "cannot be read (Permission denied)"
};

// The descriptor of the regular file at path, opened with flags
// (O_RDONLY, or O_WRONLY | O_APPEND | O_CREAT, which makes it owner-only),
// O_NONBLOCK and O_CLOEXEC added; -1 with problem set otherwise.
int openRegularFile(const QString& path, int flags, FileProblem& problem);

// The whole content of the regular file at path when it holds at most
// maxBytes; nullopt with problem set otherwise.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, FileProblem& problem);

// Why the path is no regular file (missing, a named pipe, a link loop), for
// files another library opens by name (SQLite); nullopt when it is one. The
// file is not opened, so the locks SQLite holds on it stay.
std::optional<FileProblem> regularFileProblem(const QString& path);

// "is larger than 1 MiB", "is larger than 64 KiB".
QString largerThanText(qint64 bytes);

// "<role> <path> <what>": "The settings file /home/ann/.config/Corvane/Corvane.ini is a named pipe".
QString fileProblemText(const QString& role, const QString& path, const FileProblem& problem);

} // namespace corvane
