/*
 * Tests parsePosixTimeZone. A POSIX TZ text becomes a TimeZoneInformation record. Bias is the
 * POSIX offset in minutes, so EST5 gives 300 and CET-1 gives -60. DaylightBias is -60 unless a
 * daylight offset is written. Mm.w.d rules become weekday SystemTimes with the week in the day
 * field and 02:00 as the default time. J and zero-based day-of-year rules become fixed dates. The
 * PrintTo overloads let gtest show both records when a case differs, and a list of malformed texts
 * must each be rejected.
 */
#include "database/TimeZoneRule.h"

#include <gtest/gtest.h>

#include <ostream>

namespace corvane {

// gtest finds PrintTo overloads by argument-dependent lookup, so they live in namespace corvane
// beside the types rather than in the anonymous namespace.
void PrintTo(const SystemTime& t, std::ostream* os)
{
    *os << "{y" << t.wYear << " m" << t.wMonth << " dow" << t.wDayOfWeek << " d" << t.wDay << ' ' << t.wHour << ':'
        << t.wMinute << '}';
}

void PrintTo(const TimeZoneInformation& z, std::ostream* os)
{
    *os << "{Bias " << z.Bias << " Daylight ";
    PrintTo(z.DaylightDate, os);
    *os << " DaylightBias " << z.DaylightBias << " Standard ";
    PrintTo(z.StandardDate, os);
    *os << " StandardBias " << z.StandardBias << '}';
}

namespace {

SystemTime weekday(int month, int week, int dayOfWeek, int hour, int minute = 0)
{
    return SystemTime { 0, month, dayOfWeek, week, hour, minute };
}

// Year 1 marks a fixed date, while weekday rules keep year 0.
SystemTime fixedDate(int month, int day, int hour, int minute = 0)
{
    return SystemTime { 1, month, 0, day, hour, minute };
}

// StandardBias keeps its default, and only the parts a POSIX rule sets are filled in.
TimeZoneInformation withDaylight(int bias, SystemTime daylight, SystemTime standard, int daylightBias = -60)
{
    TimeZoneInformation z;
    z.Bias = bias;
    z.DaylightDate = daylight;
    z.StandardDate = standard;
    z.DaylightBias = daylightBias;
    return z;
}

TimeZoneInformation standardOnly(int bias, int daylightBias = 0)
{
    TimeZoneInformation z;
    z.Bias = bias;
    z.DaylightBias = daylightBias;
    return z;
}

struct RuleCase {
    const char* text;
    TimeZoneInformation expected;
};

class PosixRuleTable : public ::testing::TestWithParam<RuleCase> { };

TEST_P(PosixRuleTable, MapsOntoTheZoneRecord)
{
    const auto& c = GetParam();
    const auto zone = parsePosixTimeZone(c.text);
    ASSERT_TRUE(zone.has_value()) << c.text;
    // The comparison relies on an operator== for TimeZoneInformation, and the PrintTo above
    // formats both sides on failure.
    EXPECT_EQ(*zone, c.expected) << c.text;
}

// For Lord Howe, daylight at -11 against standard at -10:30 gives DaylightBias -30. M3.5.0/-1:30
// is -90 minutes, stored as hour -2, minute 30. J60 skips 29 February and so is always 1 March,
// and the zero-based 59 is also stored as 1 March. Seconds in /2:30:00 are dropped.
INSTANTIATE_TEST_SUITE_P(Rules, PosixRuleTable,
    ::testing::Values(
        RuleCase { "CET-1CEST,M3.5.0,M10.5.0/3", withDaylight(-60, weekday(3, 5, 0, 2), weekday(10, 5, 0, 3)) },
        RuleCase { "EST5EDT,M3.2.0,M11.1.0", withDaylight(300, weekday(3, 2, 0, 2), weekday(11, 1, 0, 2)) },
        RuleCase { "AEST-10AEDT,M10.1.0,M4.1.0/3", withDaylight(-600, weekday(10, 1, 0, 2), weekday(4, 1, 0, 3)) },
        RuleCase { "NZST-12NZDT,M9.5.0,M4.1.0/3", withDaylight(-720, weekday(9, 5, 0, 2), weekday(4, 1, 0, 3)) },
        RuleCase { "UTC0", standardOnly(0) }, RuleCase { "JST-9", standardOnly(-540) },
        RuleCase { "<+0545>-5:45", standardOnly(-345) }, RuleCase { "<-03>3", standardOnly(180) },
        RuleCase { "IST-5:30", standardOnly(-330) }, RuleCase { "HST+10", standardOnly(600) },
        // A daylight name without rules: the POSIX default rules.
        RuleCase { "EST5EDT", withDaylight(300, weekday(3, 2, 0, 2), weekday(11, 1, 0, 2)) },
        // An explicit daylight offset: half an hour on Lord Howe Island.
        RuleCase { "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0",
            withDaylight(-630, weekday(10, 1, 0, 2), weekday(4, 1, 0, 2), -30) },
        // Times outside the day, as in Greenland's rules.
        RuleCase { "<-02>2<-01>,M3.5.0/-1,M10.5.0/0", withDaylight(120, weekday(3, 5, 0, -1), weekday(10, 5, 0, 0)) },
        RuleCase { "XXX3YYY,M3.5.0/-1:30,M10.5.0/26:15",
            withDaylight(180, weekday(3, 5, 0, -2, 30), weekday(10, 5, 0, 26, 15)) },
        RuleCase {
            "CET-1CEST,M3.5.0/2:30:00,M10.5.0/3", withDaylight(-60, weekday(3, 5, 0, 2, 30), weekday(10, 5, 0, 3)) },
        // Day-of-year rules become fixed dates: permanent daylight time...
        RuleCase { "EST5EDT,0/0,J365/25", withDaylight(300, fixedDate(1, 1, 0), fixedDate(12, 31, 25)) },
        // ... J60 is 1 March in every year, n = 59 in a common year too.
        RuleCase { "XXX3YYY,J60,59/4", withDaylight(180, fixedDate(3, 1, 2), fixedDate(3, 1, 4)) },
        // A weekday rule and a day-of-year rule cannot share the record.
        RuleCase { "XXX3YYY,J60,M10.5.0", standardOnly(180, -60) }));

class MalformedRule : public ::testing::TestWithParam<const char*> { };

TEST_P(MalformedRule, IsRejectedWithoutCrashingOrLooping)
{
    EXPECT_FALSE(parsePosixTimeZone(GetParam()).has_value()) << GetParam();
}

// Rejected texts include names under three letters or empty in angle brackets, a missing or
// out-of-range offset, an overflowing number and missing or half-written rules. They also cover a
// month, week or weekday out of range, a time of 168 hours, J0, J366, 366, text after a rule,
// wrong separators and zone names in place of rules.
INSTANTIATE_TEST_SUITE_P(Texts, MalformedRule,
    ::testing::Values("", "CET", "C-1", "CE-1", "-1", "<CET-1", "<>-1", "CET-", "CET-25", "CET-1:60",
        "CET-99999999999999999999", "CET-1CEST,", "CET-1CEST,M3.5.0", "CET-1CEST,M3.5.0,", "CET-1CEST,M13.5.0,M10.5.0",
        "CET-1CEST,M0.5.0,M10.5.0", "CET-1CEST,M3.6.0,M10.5.0", "CET-1CEST,M3.0.0,M10.5.0", "CET-1CEST,M3.5.7,M10.5.0",
        "CET-1CEST,M3.5,M10.5.0", "CET-1CEST,M3.5.0,M10.5.0/168", "CET-1CEST,M3.5.0,M10.5.0/", "CET-1CEST,J0,J365",
        "CET-1CEST,J366,J365", "CET-1CEST,366,J365", "CET-1CEST,M3.5.0,M10.5.0junk", "CET-1CEST;M3.5.0,M10.5.0",
        "CET-1 CEST", "Europe/Berlin", ":Europe/Berlin", "CET-1CE"));

} // namespace
} // namespace corvane
