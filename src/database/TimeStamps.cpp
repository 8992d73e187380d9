#include "database/TimeStamps.h"

#include "database/StampText.h"

namespace corvane {

namespace {

QDateTime naive(QDate date, QTime time)
{
    return QDateTime(date, time, Qt::UTC);
}

// The moment's own fields, freed from whatever zone its QDateTime names.
QDateTime naive(const QDateTime& moment)
{
    return naive(moment.date(), moment.time());
}

bool inRange(std::int32_t value, std::int32_t low, std::int32_t high)
{
    return value >= low && value <= high;
}

// A fixed-date rule in the given year: day wDay of month wMonth at
// wHour:wMinute. A rule that names no valid date gives the moment.
QDateTime fixedTransition(const QDateTime& moment, const SystemTime& rule)
{
    const QDate date(moment.date().year(), rule.wMonth, rule.wDay);
    if (rule.wMonth == 0 || !date.isValid())
        return naive(moment);
    return naive(date, QTime(0, 0)).addSecs(qint64(rule.wHour) * 3600 + qint64(rule.wMinute) * 60);
}

// Minutes to add to local time to get UTC at the naive moment.
std::int32_t offsetAt(const QDateTime& moment, const TimeZoneInformation& zone)
{
    const bool fixedDates = zone.StandardDate.wYear != 0;
    const QDateTime daylightStart
        = fixedDates ? fixedTransition(moment, zone.DaylightDate) : ZoneTransition(moment, zone.DaylightDate);
    const QDateTime standardStart
        = fixedDates ? fixedTransition(moment, zone.StandardDate) : ZoneTransition(moment, zone.StandardDate);

    // A moment exactly at a change lies outside the open interval.
    if (daylightStart < standardStart) {
        const bool daylight = daylightStart < moment && moment < standardStart;
        return zone.Bias + (daylight ? zone.DaylightBias : zone.StandardBias);
    }
    if (standardStart < daylightStart) {
        const bool standard = standardStart < moment && moment < daylightStart;
        return zone.Bias + (standard ? zone.StandardBias : zone.DaylightBias);
    }
    return zone.Bias;
}

} // namespace

QDateTime ZoneTransition(const QDateTime& moment, const SystemTime& rule)
{
    const QDateTime self = naive(moment);
    // Rules outside these ranges are not expected from the system; they are
    // treated as "no change", which also keeps the search below finite.
    if (rule.wMonth == 0 || !inRange(rule.wMonth, 1, 12) || !inRange(rule.wDayOfWeek, 0, 6) || !inRange(rule.wDay, 1, 5)
        || !moment.date().isValid())
        return self;

    QDate date(moment.date().year(), rule.wMonth, 1);
    // Qt numbers weekdays 1 (Monday) to 7 (Sunday); the rule 0 (Sunday) to 6.
    while (date.dayOfWeek() % 7 != rule.wDayOfWeek)
        date = date.addDays(1);
    date = date.addDays(qint64(rule.wDay - 1) * 7);
    while (date.month() != rule.wMonth)
        date = date.addDays(-7);
    return naive(date, QTime(0, 0)).addSecs(qint64(rule.wHour) * 3600);
}

std::string LocalToUtcStamp(const QDateTime& localMoment, const TimeZoneInformation& zone, const QLocale& locale)
{
    if (!localMoment.date().isValid() || !localMoment.time().isValid())
        return {};
    const QDateTime moment = naive(localMoment);
    const std::int64_t offsetMinutes = offsetAt(moment, zone);
    const std::int64_t milliseconds
        = millisecondsSinceStampEpoch(moment.date(), moment.time()) + offsetMinutes * 60'000;
    return stampTextOfMilliseconds(milliseconds, locale);
}

std::string LocalToUtcStamp(const QDateTime& localMoment)
{
    return LocalToUtcStamp(localMoment, systemTimeZoneInformation(), userLocale());
}

std::string currentUtcStamp()
{
    return LocalToUtcStamp(QDateTime::currentDateTime());
}

std::string stampLaterThan(const std::string& moment, double days)
{
    const QLocale locale = userLocale();
    const std::optional<double> at = readStamp(moment, locale);
    if (at && *at > days)
        return moment;
    // One step of the text's last (seventh) fraction digit, or a few where
    // rounding falls back onto days itself.
    constexpr double Step = 1e-7;
    for (int steps = 1; steps <= 4; ++steps) {
        std::string text = stampText(days + steps * Step, locale);
        const std::optional<double> read = readStamp(text, locale);
        if (read && *read > days)
            return text;
    }
    return moment;
}

} // namespace corvane
