#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Time stamps: a moment in UTC as a decimal number of days since 1899-12-30
// 00:00, written "#######.#######" with the user's decimal separator.
//
// Local moments are naive: only the date and time fields of a QDateTime count,
// whatever its Qt::TimeSpec, so no Qt zone rule ever shifts them. Moments this
// module returns carry their fields in a Qt::UTC QDateTime for the same reason.

namespace corvane {

// A transition rule or a date, as the zone record gives it. With wYear 0 the
// rule means the wDay-th (5 = last) weekday wDayOfWeek (0 = Sunday) of month
// wMonth; otherwise the fixed date wDay of wMonth. wMonth 0: no transition.
// wHour may lie outside 0..23 (a change at 25:00 is 01:00 of the next day).
struct SystemTime {
    std::int32_t wYear = 0;
    std::int32_t wMonth = 0;
    std::int32_t wDayOfWeek = 0;
    std::int32_t wDay = 0;
    std::int32_t wHour = 0;
    std::int32_t wMinute = 0;

    bool operator==(const SystemTime&) const = default;
};

// A time zone: UTC = local time + Bias (+ StandardBias or DaylightBias), in minutes.
// DaylightDate is when daylight-saving time starts (in local standard time),
// StandardDate when it ends (in local daylight time).
struct TimeZoneInformation {
    std::int32_t Bias = 0;
    SystemTime StandardDate;
    std::int32_t StandardBias = 0;
    SystemTime DaylightDate;
    std::int32_t DaylightBias = 0;

    bool operator==(const TimeZoneInformation&) const = default;
};

// This machine's zone, read afresh: the POSIX rule in TZ (or the zone file TZ
// names), else the footer of the zone file behind /etc/localtime; all members
// 0 (UTC) when none can be read.
TimeZoneInformation systemTimeZoneInformation();

// The local date and time at which rule takes effect in moment's year. A rule
// with wMonth 0, or a month, week or weekday out of range, gives the moment
// itself (no change this year). The rule's minutes are not used.
QDateTime ZoneTransition(const QDateTime& moment, const SystemTime& rule);

// The stamp text of a local moment in zone. An invalid (empty) moment gives
// an empty text.
std::string LocalToUtcStamp(const QDateTime& localMoment, const TimeZoneInformation& zone, const QLocale& locale);
// The same with this machine's zone (read afresh) and the user's locale.
std::string LocalToUtcStamp(const QDateTime& localMoment);
// The stamp of now.
std::string currentUtcStamp();
// moment (a stamp text) where it is later than days, else the first stamp
// text after days: what a record written from versions stamped up to days
// carries, so that no comparison of stamps can take one of them for newer
// when a clock that stamped it ran ahead.
std::string stampLaterThan(const std::string& moment, double days);

// Writes days as stamp text: whole part without leading zeros, the locale's
// decimal separator always, at most 7 fraction digits rounded, trailing zeros
// dropped. Not-a-number and infinities give an empty text.
std::string stampText(double days, const QLocale& locale);
// Reads a stamp text (optional sign, digits, the locale's separator, digits;
// blanks around it allowed) as a number of days; nullopt when it is not one.
std::optional<double> readStamp(std::string_view text, const QLocale& locale);
std::optional<double> readStamp(std::string_view text);
// True when a saved last-sync text converts to a date-time value: a stamp
// (with the locale's separator, a full stop or a comma: the value may have
// been saved under another locale), or a date in the user's short or long
// date format, its year with two or four digits, optionally followed by a
// blank and a time of day.
bool isDateTimeText(const QString& text);
// The number of days of such a text (a stamp, or a locale date converted to
// days since 1899-12-30); nullopt when it is neither.
std::optional<double> dateTimeTextDays(const QString& text);
std::optional<double> dateTimeTextDays(const QString& text, const QLocale& locale);

// The user's locale for numbers and dates, from LC_ALL, LC_NUMERIC or LANG
// (the first that is set), read afresh; the C locale when none is.
QLocale userLocale();

} // namespace corvane
