#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace corvane {

class IniDocument;

// What makes a .sync file that was read whole unusable as a job, as the end
// of a sentence that begins with its name: "is empty, so it has no Primary
// Folder entry", "is not text (it holds NUL bytes or control characters)",
// "is in UTF-16, not in 8-bit text", "has no Primary Folder entry (nor a
// Secondary Folder entry) in a [Corvane] section".
// nullopt when it is a job file (its values are judged later).
std::optional<QString> syncFileFault(const QByteArray& raw, const IniDocument& document);

} // namespace corvane
