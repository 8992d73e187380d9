/*
 * Tests two things: the helper that finds a zone's yearly change moment, and the conversion of a
 * local moment into a UTC day-number stamp text. ZoneTransition cases check three things. A
 * weekday rule (month, week 1 to 5 with 5 as the last, weekday 0 to 6, hour) must land on the
 * right day of the moment's year. The rule's minutes must be dropped. Any out-of-range field must
 * give the moment back unchanged. LocalToUtcStamp cases parse a POSIX rule, convert, read the
 * stamp back with readStamp and compare it with daysOf, while WritesTheExactTexts pins the
 * formatting itself. The boundary cases fix which offset applies exactly at each change, for
 * northern and southern zones.
 */
#include "database/TimeStamps.h"
#include "database/TimeZoneRule.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>

namespace corvane {
namespace {

// Every moment is built with Qt::UTC, so the expected values do not depend on the zone of the
// machine running the tests.
QDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC);
}

// Days since 1899-12-30 of a UTC moment, computed independently of the
// code under test.
double daysOf(const QDateTime& utc)
{
    // Whole days come from QDate::daysTo, and the time of day is added as a fraction. For example,
    // 2001-01-01 13:00 UTC gives 36892 + 13/24 = 36892.5416667.
    return double(QDate(1899, 12, 30).daysTo(utc.date())) + utc.time().msecsSinceStartOfDay() / 86'400'000.0;
}

// A rule that fails to parse is recorded as a non-fatal failure naming the text, and the test goes
// on with a default-constructed record.
TimeZoneInformation zone(const char* rule)
{
    const auto parsed = parsePosixTimeZone(rule);
    EXPECT_TRUE(parsed.has_value()) << rule;
    return parsed.value_or(TimeZoneInformation {});
}

// The fields are passed in SystemTime order: year, month, day of week, day, hour, minute. The week
// number therefore goes in the day field, and the year stays 0, as in the weekday rules that
// parsePosixTimeZone produces.
SystemTime weekdayRule(int month, int week, int weekday, int hour, int minute = 0)
{
    return SystemTime { 0, month, weekday, week, hour, minute };
}

// ---- ZoneTransition ---------------------------------------------------

struct TransitionCase {
    // what labels failure messages. Only the year of moment is used to place the change.
    const char* what;
    QDateTime moment;
    SystemTime rule;
    QDateTime expected;
};

class ZoneTransitionTable : public ::testing::TestWithParam<TransitionCase> { };

TEST_P(ZoneTransitionTable, FindsTheChangeInTheMomentsYear)
{
    const auto& c = GetParam();
    // Only the year of c.moment is meant to matter. Most cases pass 1 January or 1 July, and one
    // passes 31 December 23:59, to show this.
    const QDateTime found = ZoneTransition(c.moment, c.rule);
    // Date and time are compared separately, so the time spec of the returned QDateTime plays no
    // part.
    EXPECT_EQ(found.date(), c.expected.date()) << c.what;
    EXPECT_EQ(found.time(), c.expected.time()) << c.what;
}

// Worked example for week 5: 1 September 2001 is a Saturday, so September has Sundays on the 2nd,
// 9th, 16th, 23rd and 30th, and week 5 is the 30th. In March 2001 there are only four Sundays
// after the 1st, so week 5 means the last one, the 25th. An hour of 25 or -1 rolls the date
// forward or back a day.
INSTANTIATE_TEST_SUITE_P(Rules, ZoneTransitionTable,
    ::testing::Values(TransitionCase { "last Sunday of March 2001 is the 25th, not 1 April", at(2001, 7, 1),
                          weekdayRule(3, 5, 0, 2), at(2001, 3, 25, 2) },
        TransitionCase { "first Sunday of April when 1 April is a Sunday", at(2001, 1, 1), weekdayRule(4, 1, 0, 2),
            at(2001, 4, 1, 2) },
        TransitionCase {
            "second Sunday of March 2007", at(2007, 12, 31, 23, 59), weekdayRule(3, 2, 0, 2), at(2007, 3, 11, 2) },
        TransitionCase {
            "first Sunday of November 2007", at(2007, 1, 1), weekdayRule(11, 1, 0, 2), at(2007, 11, 4, 2) },
        TransitionCase {
            "week 5 in a month with five Sundays", at(2001, 1, 1), weekdayRule(9, 5, 0, 1), at(2001, 9, 30, 1) },
        TransitionCase {
            "last Saturday of February in a leap year", at(2000, 6, 1), weekdayRule(2, 5, 6, 0), at(2000, 2, 26, 0) },
        TransitionCase {
            "the rule's minutes are not used", at(2001, 1, 1), weekdayRule(10, 5, 0, 3, 30), at(2001, 10, 28, 3) },
        TransitionCase {
            "an hour past 23 runs into the next day", at(2001, 1, 1), weekdayRule(10, 5, 0, 25), at(2001, 10, 29, 1) },
        TransitionCase {
            "a negative hour runs into the day before", at(2001, 1, 1), weekdayRule(3, 5, 0, -1), at(2001, 3, 24, 23) },
        TransitionCase {
            "month 0: no change, the moment itself", at(2001, 5, 6, 7, 8), SystemTime {}, at(2001, 5, 6, 7, 8) },
        TransitionCase {
            "week 6 is not a week: no change", at(2001, 5, 6, 7, 8), weekdayRule(3, 6, 0, 2), at(2001, 5, 6, 7, 8) },
        TransitionCase {
            "week 0 is not a week: no change", at(2001, 5, 6, 7, 8), weekdayRule(3, 0, 0, 2), at(2001, 5, 6, 7, 8) },
        TransitionCase { "weekday 7 is not a weekday: no change", at(2001, 5, 6, 7, 8), weekdayRule(3, 1, 7, 2),
            at(2001, 5, 6, 7, 8) },
        TransitionCase { "month 13 is not a month: no change", at(2001, 5, 6, 7, 8), weekdayRule(13, 1, 0, 2),
            at(2001, 5, 6, 7, 8) }));

// 00:30 on New Year's Day sits where any shift east of UTC would move it into 2000. The last
// Sunday of March 2000 is the 26th, so the expected 25th proves the fields were read unchanged.
TEST(ZoneTransition, ReadsOnlyTheFieldsOfALocalTimeMoment)
{
    // A LocalTime QDateTime must not be moved into another zone first.
    const QDateTime local(QDate(2001, 1, 1), QTime(0, 30), Qt::LocalTime);
    const QDateTime found = ZoneTransition(local, weekdayRule(3, 5, 0, 2));
    EXPECT_EQ(found.date(), QDate(2001, 3, 25));
    EXPECT_EQ(found.time(), QTime(2, 0));
}

// ---- LocalToUtcStamp ----------------------------------------------------

struct StampCase {
    // what labels failures, rule is a POSIX TZ text, local is taken as wall-clock fields, and
    // expectedUtc is the same instant in UTC.
    const char* what;
    const char* rule;
    QDateTime local;
    QDateTime expectedUtc;
};

class LocalToUtcStampTable : public ::testing::TestWithParam<StampCase> { };

TEST_P(LocalToUtcStampTable, AppliesTheOffsetInForceAtTheMoment)
{
    const auto& c = GetParam();
    // The C locale is used, so the stamp has a full stop as its separator and readStamp can read
    // it back.
    const std::string stamp = LocalToUtcStamp(c.local, zone(c.rule), QLocale::c());
    const auto days = readStamp(stamp, QLocale::c());
    ASSERT_TRUE(days.has_value()) << c.what << ": " << stamp;
    // Stamps carry seven fraction digits, so a correct stamp is within 0.5e-7 day (about 4.3 ms)
    // of the exact value. The 0.6e-7 tolerance allows for that rounding and nothing more.
    EXPECT_NEAR(*days, daysOf(c.expectedUtc), 0.6e-7) << c.what << ": " << stamp;
}

// In CET-1, 14:00 in winter is 13:00 UTC and in summer 12:00 UTC. At the northern boundaries,
// 02:00 on the daylight start day still takes the standard offset, 02:01 takes daylight, and 03:00
// on the standard start day takes standard again. For Sydney, daylight spans the year end, and
// both 02:00 on 7 October and 03:00 on 1 April take the daylight offset. Nepal's -5:45 subtracts
// 345 minutes. Permanent daylight time applies EDT, UTC-4, even on 1 January at 00:30.
INSTANTIATE_TEST_SUITE_P(Zones, LocalToUtcStampTable,
    ::testing::Values(
        // Northern arrangement.
        StampCase { "CET winter", "CET-1CEST,M3.5.0,M10.5.0/3", at(2001, 1, 1, 14), at(2001, 1, 1, 13) },
        StampCase { "CET summer", "CET-1CEST,M3.5.0,M10.5.0/3", at(2001, 7, 1, 14), at(2001, 7, 1, 12) },
        StampCase { "CET exactly at the daylight start: standard offset", "CET-1CEST,M3.5.0,M10.5.0/3",
            at(2001, 3, 25, 2), at(2001, 3, 25, 1) },
        StampCase { "CET a minute after the daylight start", "CET-1CEST,M3.5.0,M10.5.0/3", at(2001, 3, 25, 2, 1),
            at(2001, 3, 25, 0, 1) },
        StampCase { "CET a minute before the standard start", "CET-1CEST,M3.5.0,M10.5.0/3", at(2001, 10, 28, 2, 59),
            at(2001, 10, 28, 0, 59) },
        StampCase { "CET exactly at the standard start: standard offset", "CET-1CEST,M3.5.0,M10.5.0/3",
            at(2001, 10, 28, 3), at(2001, 10, 28, 2) },
        StampCase { "US Eastern winter", "EST5EDT,M3.2.0,M11.1.0", at(2007, 1, 15, 8), at(2007, 1, 15, 13) },
        StampCase { "US Eastern summer", "EST5EDT,M3.2.0,M11.1.0", at(2007, 7, 4, 8), at(2007, 7, 4, 12) },
        StampCase { "US Eastern just after the second Sunday of March", "EST5EDT,M3.2.0,M11.1.0", at(2007, 3, 11, 3),
            at(2007, 3, 11, 7) },
        StampCase { "US Eastern across midnight into the next UTC day", "EST5EDT,M3.2.0,M11.1.0", at(2007, 12, 31, 22),
            at(2008, 1, 1, 3) },
        // Southern arrangement.
        StampCase {
            "Sydney January is daylight time", "AEST-10AEDT,M10.1.0,M4.1.0/3", at(2001, 1, 1, 12), at(2001, 1, 1, 1) },
        StampCase {
            "Sydney July is standard time", "AEST-10AEDT,M10.1.0,M4.1.0/3", at(2001, 7, 1, 12), at(2001, 7, 1, 2) },
        StampCase { "Sydney exactly at the standard start: daylight offset", "AEST-10AEDT,M10.1.0,M4.1.0/3",
            at(2001, 4, 1, 3), at(2001, 3, 31, 16) },
        StampCase { "Sydney exactly at the daylight start: daylight offset", "AEST-10AEDT,M10.1.0,M4.1.0/3",
            at(2001, 10, 7, 2), at(2001, 10, 6, 15) },
        StampCase { "Sydney a minute after the standard start", "AEST-10AEDT,M10.1.0,M4.1.0/3", at(2001, 4, 1, 3, 1),
            at(2001, 3, 31, 17, 1) },
        StampCase { "New Zealand December", "NZST-12NZDT,M9.5.0,M4.1.0/3", at(2001, 12, 25, 12), at(2001, 12, 24, 23) },
        StampCase { "New Zealand June", "NZST-12NZDT,M9.5.0,M4.1.0/3", at(2001, 6, 25, 12), at(2001, 6, 25, 0) },
        // No daylight saving: Bias alone all year.
        StampCase { "UTC in summer", "UTC0", at(2001, 7, 1, 12, 34, 56), at(2001, 7, 1, 12, 34, 56) },
        StampCase { "Japan in winter", "JST-9", at(2001, 1, 1, 9), at(2001, 1, 1, 0) },
        StampCase { "Japan in summer", "JST-9", at(2001, 7, 1, 9), at(2001, 7, 1, 0) },
        StampCase { "Nepal's quarter-hour offset", "<+0545>-5:45", at(2001, 7, 1, 5, 45), at(2001, 7, 1) },
        StampCase { "permanent daylight time", "EST5EDT,0/0,J365/25", at(2001, 1, 1, 0, 30), at(2001, 1, 1, 4, 30) }));

// The record uses Bias -60 and DaylightBias -60, so standard time is UTC+1 and daylight time
// UTC+2. The nonzero year marks both dates as fixed. They fall on 26 March and 29 October in 2001
// even though the rule says 1999.
TEST(LocalToUtcStamp, FixedDateRulesUseTheMomentsYearNotTheirOwn)
{
    // 26 March and 29 October, given as fixed dates of 1999.
    TimeZoneInformation fixed;
    fixed.Bias = -60;
    fixed.DaylightBias = -60;
    // The day field holds 26 here, a day of the month rather than a week number, and the weekday
    // field is ignored.
    fixed.DaylightDate = SystemTime { 1999, 3, 0, 26, 2, 0 };
    fixed.StandardDate = SystemTime { 1999, 10, 0, 29, 3, 30 };

    struct Case {
        QDateTime local;
        QDateTime utc;
    };
    // The 03:29 and 03:30 cases on 29 October show that fixed dates keep their minutes, unlike
    // weekday rules, whose minutes the transition table shows are dropped.
    const Case cases[] = {
        { at(2001, 3, 25, 12), at(2001, 3, 25, 11) }, // the weekday rule would say daylight here
        { at(2001, 3, 26, 2), at(2001, 3, 26, 1) }, // exactly at the start
        { at(2001, 3, 26, 12), at(2001, 3, 26, 10) },
        { at(2001, 10, 29, 3, 29), at(2001, 10, 29, 1, 29) }, // fixed dates use their minutes
        { at(2001, 10, 29, 3, 30), at(2001, 10, 29, 2, 30) },
    };
    for (const auto& c : cases) {
        const auto days = readStamp(LocalToUtcStamp(c.local, fixed, QLocale::c()), QLocale::c());
        ASSERT_TRUE(days.has_value());
        EXPECT_NEAR(*days, daysOf(c.utc), 0.6e-7) << c.local.toString(Qt::ISODate).toStdString();
    }
}

TEST(LocalToUtcStamp, WritesTheExactTexts)
{
    const TimeZoneInformation utc;
    const TimeZoneInformation cet = zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const QLocale german(QLocale::German, QLocale::Germany);
    // 14:00 CET in winter is 13:00 UTC, which is 36892 + 13/24, rounded to seven digits. 01:00 CET
    // is exactly midnight UTC, which leaves a bare separator.
    EXPECT_EQ(LocalToUtcStamp(at(2001, 1, 1, 14), cet, QLocale::c()), "36892.5416667");
    EXPECT_EQ(LocalToUtcStamp(at(2001, 1, 1, 1), cet, QLocale::c()), "36892.");
    // 07:00 CET is 06:00 UTC, a quarter day. The German locale writes a comma, and the trailing
    // zeros are dropped.
    EXPECT_EQ(LocalToUtcStamp(at(2001, 1, 1, 7), cet, german), "36892,25");
    EXPECT_EQ(LocalToUtcStamp(at(2001, 1, 1, 1), cet, german), "36892,");
    // Rounding that carries into the whole part: 23:59:59.999 is 36892.99999998.
    EXPECT_EQ(LocalToUtcStamp(at(2001, 1, 1, 23, 59, 59, 999), utc, QLocale::c()), "36893.");
    // Before the epoch day the number is negative.
    EXPECT_EQ(LocalToUtcStamp(at(1899, 12, 29, 18), utc, QLocale::c()), "-.25");
    EXPECT_EQ(LocalToUtcStamp(at(1899, 12, 30, 6), utc, QLocale::c()), ".25");
    EXPECT_EQ(LocalToUtcStamp(at(1899, 12, 30), utc, QLocale::c()), ".");
}

TEST(LocalToUtcStamp, AnEmptyMomentGivesAnEmptyText)
{
    // A default-constructed QDateTime is invalid, and the result is an empty string rather than a
    // number.
    EXPECT_EQ(LocalToUtcStamp(QDateTime(), zone("CET-1CEST,M3.5.0,M10.5.0/3"), QLocale::c()), "");
}

TEST(LocalToUtcStamp, AnUnreadableZoneLeavesLocalTime)
{
    // All members 0, as when the zone cannot be read.
    EXPECT_EQ(LocalToUtcStamp(at(2001, 7, 1, 6), TimeZoneInformation {}, QLocale::c()), "37073.25");
}

TEST(LocalToUtcStamp, ReadsOnlyTheFieldsOfALocalTimeMoment)
{
    // A LocalTime spec gives the same text as the UTC-spec moment at 14:00 in WritesTheExactTexts.
    // The fields are read as local to the given zone, not to the machine's zone.
    const QDateTime local(QDate(2001, 1, 1), QTime(14, 0), Qt::LocalTime);
    EXPECT_EQ(LocalToUtcStamp(local, zone("CET-1CEST,M3.5.0,M10.5.0/3"), QLocale::c()), "36892.5416667");
}

} // namespace
} // namespace corvane
