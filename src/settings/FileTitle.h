#pragma once

#include <QString>

namespace corvane {

// The file part of a path: the text after its last "/" (this platform's only
// separator), or the whole text when it holds none.
QString FileTitleOf(const QString& path);

} // namespace corvane
