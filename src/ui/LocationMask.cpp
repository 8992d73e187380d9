#include "ui/LocationMask.h"

namespace corvane {

QString maskFtpPassword(const QString& location)
{
    static const QString Scheme = QStringLiteral("ftp://");
    if (!location.startsWith(Scheme, Qt::CaseInsensitive))
        return location;
    const qsizetype colon = location.indexOf(QLatin1Char(':'), Scheme.size());
    // The last "@" rather than the first: a password holding "@" is hidden
    // whole, at worst with part of what follows it.
    const qsizetype at = location.lastIndexOf(QLatin1Char('@'));
    if (colon < 0 || at <= colon + 1)
        return location;
    return location.left(colon + 1) + QStringLiteral("***") + location.mid(at);
}

} // namespace corvane
