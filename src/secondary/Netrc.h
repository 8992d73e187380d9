#pragma once

#include <QString>

#include <optional>

namespace corvane {

// The password ~/.netrc (the file netrcPath names) holds for login on host,
// as ftp and curl read it: the first "machine host" entry whose "login"
// matches (or that names no login), else a "default" entry. nullopt when the
// file, the entry or its password is missing. "macdef" bodies are skipped.
std::optional<QString> netrcPassword(const QString& netrcPath, const QString& host, const QString& login);

// ~/.netrc of the user running the program.
QString userNetrcPath();

} // namespace corvane
