#include "app/LocationText.h"

#include "secondary/RemoteAddress.h"

#include <QFileInfo>

namespace corvane {

QString AddPathSeparator(const QString& path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

bool containsFtpAddress(const QString& text)
{
    return text.contains(QStringLiteral("ftp://"), Qt::CaseInsensitive)
        || text.contains(QStringLiteral("ftps://"), Qt::CaseInsensitive); // "sftp://" holds "ftp://"
}

QString maskFtpPassword(const QString& location)
{
    const std::optional<PasswordSpan> span = passwordSpanOf(location);
    if (!span || span->start == span->end)
        return location;
    // Hidden up to the last "@", not the first the client splits at: a
    // password typed with an "@" in it never shows in part, at worst some
    // of the directory is hidden with it.
    return location.left(span->start) + QStringLiteral("***") + location.mid(location.lastIndexOf(QLatin1Char('@')));
}

SplitAddress splitFtpPassword(const QString& location)
{
    const std::optional<PasswordSpan> span = passwordSpanOf(location);
    if (!span)
        return { location, QString() };
    return { location.left(span->start) + location.mid(span->end), location.mid(span->start, span->end - span->start) };
}

QString joinFtpPassword(const QString& withoutPassword, const QString& password)
{
    const std::optional<PasswordSpan> span = passwordSpanOf(withoutPassword);
    if (!span || span->start != span->end || password.isEmpty())
        return withoutPassword;
    return withoutPassword.left(span->start) + password + withoutPassword.mid(span->end);
}

bool hasFtpPasswordPlace(const QString& location)
{
    return passwordSpanOf(location).has_value();
}

bool SameLocation(const QString& first, const QString& second)
{
    // Compared as this file system compares names: letter case counts.
    if (first == second)
        return true;
    // An empty location is the current folder.
    const QFileInfo a(first.isEmpty() ? QStringLiteral(".") : first);
    const QFileInfo b(second.isEmpty() ? QStringLiteral(".") : second);
    if (!a.exists() || !b.exists())
        return false;
    const QString canonical = a.canonicalFilePath();
    return !canonical.isEmpty() && canonical == b.canonicalFilePath();
}

} // namespace corvane
