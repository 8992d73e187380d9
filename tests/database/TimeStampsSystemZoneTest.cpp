/*
 * Tests how the time-zone rule is found: from the POSIX rule in a TZif zone file's footer, from a
 * TZ value that names a rule, a file or a zone under TZDIR, and through systemTimeZoneInformation,
 * which follows TZ and falls back to UTC. Each fixture holds a ScopedEnvironment that saves and
 * clears TZ, TZDIR and the locale variables, so changes made by one test are undone before the
 * next one runs. The last two tests check that LocalToUtcStamp and currentUtcStamp give day stamps
 * in UTC, written in the current locale.
 */
#include "database/SystemTimeZone.h"
#include "database/TimeStamps.h"
#include "database/TimeZoneRule.h"

#include "TimeStampsEnvironment.h"
#include "support/IsolatedTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace corvane {
namespace {

// A POSIX TZ rule, used as both input and expected result across several tests.
const char* const Berlin = "CET-1CEST,M3.5.0,M10.5.0/3";

TimeZoneInformation rule(const char* text)
{
    // value() throws on a rule that does not parse, so a malformed expected rule fails the test at
    // once.
    return parsePosixTimeZone(text).value();
}

// A TZif file as the zone compiler writes it, reduced to what is read
// here: the header with its version byte, a body, and the footer line.
QByteArray zoneFile(char version, const QByteArray& footer, const QByteArray& body = QByteArray(40, '\n'))
{
    // The magic, the version byte, 15 reserved bytes and 24 zero bytes make a 44-byte header; the
    // default body of newlines, and one case's body with rule-like lines of its own, check that
    // only the final line is read as the footer.
    QByteArray data("TZif");
    data.append(version);
    data.append(QByteArray(15, '\0'));
    data.append(QByteArray(24, '\0'));
    data.append(body);
    // Only version 2 and later get a footer; the '\0' version byte gets none.
    if (version >= '2')
        data.append('\n' + footer + '\n');
    return data;
}

class SystemTimeZoneTest : public test::IsolatedTest {
protected:
    QString writeFile(const QString& relative, const QByteArray& data)
    {
        const QString name = path(relative);
        // Creates any missing parent folders, such as zoneinfo/Test for a nested zone name.
        QDir().mkpath(QFileInfo(name).absolutePath());
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return name;
    }

    // Built before each test body runs and restored when the fixture is destroyed, so TZ, TZDIR
    // and the locale variables start unset in every test.
    test::ScopedEnvironment environment { "TZ", "TZDIR", "LC_ALL", "LC_NUMERIC", "LANG" };
};

TEST_F(SystemTimeZoneTest, ReadsTheRuleFromTheFooterOfAZoneFile)
{
    struct Case {
        const char* what;
        QByteArray data;
        std::optional<TimeZoneInformation> expected;
    };
    const Case cases[] = {
        { "version 2 with a rule", zoneFile('2', Berlin), rule(Berlin) },
        { "version 3", zoneFile('3', "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0"),
            rule("<+1030>-10:30<+11>-11,M10.1.0,M4.1.0") },
        { "a body holding newlines and the word TZif", zoneFile('2', "JST-9", "\nTZif2\nEST5\n"), rule("JST-9") },
        { "version 1 has no footer", zoneFile('\0', Berlin), std::nullopt },
        { "an empty footer: no rule describes the zone", zoneFile('2', ""), std::nullopt },
        { "a malformed footer", zoneFile('2', "CET-1CEST,M3.5"), std::nullopt },
        { "not a zone file", QByteArray("CET-1CEST,M3.5.0,M10.5.0/3\n"), std::nullopt },
        { "an empty file", QByteArray(), std::nullopt },
        { "no final newline", zoneFile('2', Berlin).chopped(1), std::nullopt },
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets its own file, zone1, zone2 and so on.
        const QString file = writeFile(QStringLiteral("zone%1").arg(++n), c.data);
        EXPECT_EQ(timeZoneFromZoneFile(file), c.expected) << c.what;
    }
    // A file that does not exist gives no rule.
    EXPECT_FALSE(timeZoneFromZoneFile(path(QStringLiteral("missing"))).has_value());
}

TEST_F(SystemTimeZoneTest, ReadsTheMachinesRealZoneFiles)
{
    struct Case {
        const char* name;
        const char* rule;
    };
    const Case cases[] = {
        { "Europe/Berlin", Berlin },
        { "America/New_York", "EST5EDT,M3.2.0,M11.1.0" },
        { "Australia/Sydney", "AEST-10AEDT,M10.1.0,M4.1.0/3" },
        { "Pacific/Auckland", "NZST-12NZDT,M9.5.0,M4.1.0/3" },
        { "Asia/Tokyo", "JST-9" },
        { "Etc/UTC", "UTC0" },
    };
    int found = 0;
    for (const auto& c : cases) {
        const QString file = QStringLiteral("/usr/share/zoneinfo/") + QLatin1String(c.name);
        // Real zone files are read only where the system has them; any case missing here is
        // skipped on its own.
        if (!QFileInfo::exists(file))
            continue;
        ++found;
        EXPECT_EQ(timeZoneFromZoneFile(file), rule(c.rule)) << c.name;
        // With TZDIR unset, a TZ value with or without a leading ':' names the same file under the
        // system zone folder.
        EXPECT_EQ(timeZoneFromTzValue(QByteArray(":") + c.name), rule(c.rule)) << c.name;
        EXPECT_EQ(timeZoneFromTzValue(c.name), rule(c.rule)) << c.name;
    }
    if (found == 0)
        GTEST_SKIP() << "no zone files under /usr/share/zoneinfo";
}

TEST_F(SystemTimeZoneTest, TzNamesARuleAFileOrAZoneUnderTzdir)
{
    const QString folder = makeDir(QStringLiteral("zoneinfo"));
    writeFile(QStringLiteral("zoneinfo/Test/Zone"), zoneFile('2', "AEST-10AEDT,M10.1.0,M4.1.0/3"));
    const QString absolute = writeFile(QStringLiteral("elsewhere/zone"), zoneFile('2', "JST-9"));
    // With TZDIR pointing at the test's folder, relative zone names resolve there, while absolute
    // paths are read as they stand.
    environment.set("TZDIR", folder.toLocal8Bit());

    EXPECT_EQ(timeZoneFromTzValue(":Test/Zone"), rule("AEST-10AEDT,M10.1.0,M4.1.0/3"));
    EXPECT_EQ(timeZoneFromTzValue("Test/Zone"), rule("AEST-10AEDT,M10.1.0,M4.1.0/3"));
    EXPECT_EQ(timeZoneFromTzValue((QStringLiteral(":") + absolute).toLocal8Bit()), rule("JST-9"));
    EXPECT_EQ(timeZoneFromTzValue(absolute.toLocal8Bit()), rule("JST-9"));
    // A value that parses as a rule is taken as the rule itself.
    EXPECT_EQ(timeZoneFromTzValue(Berlin), rule(Berlin));
    EXPECT_FALSE(timeZoneFromTzValue(":No/Such/Zone").has_value());
    // Neither a zone with no file nor text that is no rule gives a value.
    EXPECT_FALSE(timeZoneFromTzValue("%%% not a zone").has_value());
}

TEST_F(SystemTimeZoneTest, TheProviderFollowsTzAndFallsBackToUtc)
{
    environment.set("TZ", "EST5EDT,M3.2.0,M11.1.0");
    EXPECT_EQ(systemTimeZoneInformation(), rule("EST5EDT,M3.2.0,M11.1.0"));
    // An empty TZ and a malformed rule both give the default TimeZoneInformation, the UTC
    // fallback.
    environment.set("TZ", "");
    EXPECT_EQ(systemTimeZoneInformation(), TimeZoneInformation {});
    environment.set("TZ", "CET-1CEST,M3.5.0,M10.5");
    EXPECT_EQ(systemTimeZoneInformation(), TimeZoneInformation {});
    // A plain qunsetenv is enough here, since the fixture still restores TZ afterwards; with TZ
    // unset the provider follows /etc/localtime, or UTC if that file gives no rule.
    qunsetenv("TZ");
    EXPECT_EQ(systemTimeZoneInformation(),
        timeZoneFromZoneFile(QStringLiteral("/etc/localtime")).value_or(TimeZoneInformation {}));
}

TEST_F(SystemTimeZoneTest, LocalToUtcStampReadsZoneAndLocaleAfreshOnEveryCall)
{
    // 14:00 on 1 January 2001 is 13:00 UTC under the Berlin rule and 19:00 UTC under EST5EDT, so
    // the stamps are day 36892 plus 13/24 (.5416667) and plus 19/24 (.7916667).
    const QDateTime local(QDate(2001, 1, 1), QTime(14, 0), Qt::LocalTime);
    environment.set("TZ", Berlin);
    environment.set("LC_ALL", "de_DE.UTF-8");
    // The German locale writes a decimal comma, the C locale a point, and both are set between
    // calls, so neither zone nor locale can be cached.
    EXPECT_EQ(LocalToUtcStamp(local), "36892,5416667");
    environment.set("TZ", "EST5EDT,M3.2.0,M11.1.0");
    environment.set("LC_ALL", "C");
    EXPECT_EQ(LocalToUtcStamp(local), "36892.7916667");
}

TEST_F(SystemTimeZoneTest, CurrentStampIsNowInUtc)
{
    environment.set("TZ", "UTC0");
    environment.set("LC_ALL", "C");
    const QDateTime before = QDateTime::currentDateTimeUtc();
    // The stamp is taken between two UTC readings, so it must fall between them.
    const auto days = readStamp(currentUtcStamp());
    const QDateTime after = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(days.has_value());
    const auto daysOf = [](const QDateTime& utc) {
        return double(QDate(1899, 12, 30).daysTo(utc.date())) + utc.time().msecsSinceStartOfDay() / 86'400'000.0;
    };
    // The process's own zone (TZ as the test started) decides what
    // currentDateTime's fields say; compare with a zone-free margin.
    const double offsetDays = double(QDateTime::currentDateTime().offsetFromUtc()) / 86400.0;
    // 1e-7 of a day, under a hundredth of a second, absorbs the stamp's rounding to seven
    // decimals.
    EXPECT_GE(*days + 1e-7, daysOf(before) + offsetDays);
    EXPECT_LE(*days - 1e-7, daysOf(after) + offsetDays);
}

} // namespace
} // namespace corvane
