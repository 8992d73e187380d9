/*
 * Returns the text after a path's last slash, e.g. "a/b.ini" gives "b.ini".
 */
#include "settings/FileTitle.h"

namespace corvane {

QString FileTitleOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace corvane
