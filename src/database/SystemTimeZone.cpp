#include "database/SystemTimeZone.h"

#include "base/RegularFile.h"
#include "database/TimeZoneRule.h"

namespace corvane {

namespace {

// Zone files are a few kilobytes; anything far larger is not one.
constexpr qint64 MaxZoneFileSize = 1 << 20;

QString zoneInfoFolder()
{
    const QString folder = qEnvironmentVariable("TZDIR");
    return folder.isEmpty() ? QStringLiteral("/usr/share/zoneinfo") : folder;
}

QString zoneFilePath(const QString& name)
{
    return name.startsWith(QLatin1Char('/')) ? name : zoneInfoFolder() + QLatin1Char('/') + name;
}

} // namespace

std::optional<TimeZoneInformation> timeZoneFromZoneFile(const QString& path)
{
    FileProblem problem;
    const std::optional<QByteArray> content = readRegularFile(path, MaxZoneFileSize, problem);
    if (!content)
        return std::nullopt;
    const QByteArray& data = *content;
    if (data.size() < 44 || !data.startsWith("TZif") || data.at(4) < '2')
        return std::nullopt;
    // The footer is the last line: "\n<POSIX rule>\n" at the very end.
    if (!data.endsWith('\n'))
        return std::nullopt;
    const qsizetype start = data.lastIndexOf('\n', data.size() - 2);
    if (start < 0)
        return std::nullopt;
    const QByteArray footer = data.mid(start + 1, data.size() - start - 2);
    if (footer.isEmpty())
        return std::nullopt; // a zone the rule syntax cannot describe
    return parsePosixTimeZone(std::string_view(footer.constData(), static_cast<std::size_t>(footer.size())));
}

std::optional<TimeZoneInformation> timeZoneFromTzValue(const QByteArray& tz)
{
    if (tz.startsWith(':'))
        return timeZoneFromZoneFile(zoneFilePath(QString::fromLocal8Bit(tz.mid(1))));
    if (const auto rule = parsePosixTimeZone(std::string_view(tz.constData(), static_cast<std::size_t>(tz.size()))))
        return rule;
    return timeZoneFromZoneFile(zoneFilePath(QString::fromLocal8Bit(tz)));
}

TimeZoneInformation systemTimeZoneInformation()
{
    // An unreadable zone leaves every member 0: stamps are then local time.
    if (qEnvironmentVariableIsSet("TZ")) {
        const QByteArray tz = qgetenv("TZ");
        if (tz.isEmpty())
            return {}; // an empty TZ means UTC
        return timeZoneFromTzValue(tz).value_or(TimeZoneInformation {});
    }
    return timeZoneFromZoneFile(QStringLiteral("/etc/localtime")).value_or(TimeZoneInformation {});
}

} // namespace corvane
