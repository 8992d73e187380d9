#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// A transition rule or a date, as the zone record gives it. With wYear 0 the
// rule means the wDay-th (5 = last) weekday wDayOfWeek (0 = Sunday) of month
// wMonth; otherwise the fixed date wDay of wMonth. wMonth 0: no transition.
struct SystemTime {
    std::int32_t wYear = 0;
    std::int32_t wMonth = 0;
    std::int32_t wDayOfWeek = 0;
    std::int32_t wDay = 0;
    std::int32_t wHour = 0;
    std::int32_t wMinute = 0;
};

// A time zone: UTC = local time + Bias (+ StandardBias or DaylightBias), in minutes.
struct TimeZoneInformation {
    std::int32_t Bias = 0;
    SystemTime StandardDate;
    std::int32_t StandardBias = 0;
    SystemTime DaylightDate;
    std::int32_t DaylightBias = 0;
};

// This machine's zone: the POSIX rule in TZ, else the footer of the zone file
// behind /etc/localtime; all members 0 when neither can be read.
TimeZoneInformation systemTimeZoneInformation();

// The local date and time at which rule takes effect in moment's year.
QDateTime ZoneTransition(const QDateTime& moment, const SystemTime& rule);

// The stamp text (days since 1899-12-30 00:00 UTC, "#######.#######" with
// locale's decimal separator) of a local moment in zone. An invalid (empty)
// moment gives an empty text.
std::string LocalToUtcStamp(const QDateTime& localMoment, const TimeZoneInformation& zone, const QLocale& locale);
// The same with this machine's zone (read afresh) and the user's locale.
std::string LocalToUtcStamp(const QDateTime& localMoment);
// The stamp of now.
std::string currentUtcStamp();

// Writes days as stamp text.
std::string stampText(double days, const QLocale& locale);
// Reads a stamp text as a number of days in locale; nullopt when it is not one.
std::optional<double> readStamp(std::string_view text, const QLocale& locale);
std::optional<double> readStamp(std::string_view text);
// True when a saved last-sync text converts to a date-time value: a stamp,
// or a date (and time) in the user's locale date format.
bool isDateTimeText(const QString& text);
// The number of days of such a text (a stamp, or a locale date converted to
// days since 1899-12-30); nullopt when it is neither.
std::optional<double> dateTimeTextDays(const QString& text);

// The user's locale for numbers and dates: LC_ALL, LC_NUMERIC, LANG.
QLocale userLocale();

} // namespace corvane
