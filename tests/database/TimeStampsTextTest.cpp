/*
 * Covers the text side of time stamps. stampText writes days since the epoch with the locale's
 * decimal separator, at most seven rounded fraction digits, no trailing zeros, no leading zero and
 * a separator that is always present. readStamp reads only that number form back. Under the
 * UserLocaleTest fixture, userLocale follows LC_ALL, then LC_NUMERIC, then LANG. dateTimeTextDays
 * and isDateTimeText then accept saved LastSync texts in either separator or in the locale's date
 * forms. stampLaterThan picks a stamp later than every merged version.
 */
#include "database/TimeStamps.h"

#include "TimeStampsEnvironment.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <limits>
#include <optional>

namespace corvane {
namespace {

// A locale whose decimal separator is a comma, used against QLocale::c() throughout.
const QLocale German(QLocale::German, QLocale::Germany);

// ---- stampText ----------------------------------------------------------

struct TextCase {
    // point is the expected C-locale text and comma the expected German text for the same days
    // value.
    const char* what;
    double days;
    const char* point;
    const char* comma;
};

class StampTextTable : public ::testing::TestWithParam<TextCase> { };

TEST_P(StampTextTable, WritesHashPatternWithTheLocalesSeparator)
{
    const auto& c = GetParam();
    EXPECT_EQ(stampText(c.days, QLocale::c()), c.point) << c.what;
    EXPECT_EQ(stampText(c.days, German), c.comma) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Values, StampTextTable,
    ::testing::Values(
        TextCase { "13:00 rounds to seven digits", 36892.0 + 13.0 / 24, "36892.5416667", "36892,5416667" },
        TextCase { "midnight keeps a bare separator", 36892.0, "36892.", "36892," },
        TextCase { "trailing zeros dropped", 36892.25, "36892.25", "36892,25" },
        TextCase { "below one: nothing before the separator", 0.5, ".5", ",5" }, TextCase { "zero", 0.0, ".", "," },
        TextCase { "negative fraction", -0.25, "-.25", "-,25" },
        TextCase { "negative with whole part", -1.5, "-1.5", "-1,5" },
        TextCase { "rounding carries into the whole part", 36892.99999999, "36893.", "36893," },
        TextCase { "rounding down keeps the whole part", 36892.00000004, "36892.", "36892," },
        TextCase { "seven digits kept, the eighth rounds", 36892.12345674, "36892.1234567", "36892,1234567" },
        TextCase { "leading fraction zeros kept", 36892.0000001, "36892.0000001", "36892,0000001" },
        TextCase { "a tiny negative rounds to zero without a sign", -0.00000001, ".", "," },
        TextCase { "far past the year 9999", 3'000'000.75, "3000000.75", "3000000,75" }));

TEST(StampText, NotANumberGivesAnEmptyText)
{
    // NaN and infinity have no day number and give an empty text.
    EXPECT_EQ(stampText(std::nan(""), QLocale::c()), "");
    EXPECT_EQ(stampText(std::numeric_limits<double>::infinity(), QLocale::c()), "");
}

TEST(StampText, HugeValuesKeepTheirWholePart)
{
    // 1e12 is written out in full with a bare separator, not in exponent form.
    EXPECT_EQ(stampText(1e12, QLocale::c()), "1000000000000.");
    EXPECT_EQ(stampText(-1e12, German), "-1000000000000,");
}

// ---- readStamp ----------------------------------------------------------

struct ReadCase {
    // comma selects the German locale. An empty days means the text must be rejected.
    const char* text;
    bool comma;
    std::optional<double> days;
};

class ReadStampTable : public ::testing::TestWithParam<ReadCase> { };

TEST_P(ReadStampTable, ReadsOnlyTheLocalesNumberForm)
{
    const auto& c = GetParam();
    const auto days = readStamp(c.text, c.comma ? German : QLocale::c());
    ASSERT_EQ(days.has_value(), c.days.has_value()) << '"' << c.text << '"';
    if (c.days) {
        // When both sides hold a value, it must match to within a few units in the last place of a
        // double.
        EXPECT_DOUBLE_EQ(*days, *c.days) << c.text;
    }
}

// A bare separator reads as 0 and surrounding spaces are allowed. Empty text, a lone minus, the
// other locale's separator, two separators, trailing letters and exponent form are all rejected.
INSTANTIATE_TEST_SUITE_P(Texts, ReadStampTable,
    ::testing::Values(ReadCase { "36892.25", false, 36892.25 }, ReadCase { "36892.", false, 36892.0 },
        ReadCase { ".5", false, 0.5 }, ReadCase { "-.25", false, -0.25 }, ReadCase { "-1.5", false, -1.5 },
        ReadCase { "36892", false, 36892.0 }, ReadCase { " 36892.5 ", false, 36892.5 },
        ReadCase { "36892,25", true, 36892.25 }, ReadCase { "36892,", true, 36892.0 },
        ReadCase { "36892,25", false, std::nullopt }, // a comma is no decimal separator here
        ReadCase { "36892.25", true, std::nullopt }, // nor a full stop in a comma locale
        ReadCase { "abc", false, std::nullopt }, ReadCase { "", false, std::nullopt }, ReadCase { ".", false, 0.0 },
        ReadCase { ",", true, 0.0 }, ReadCase { "-", false, std::nullopt }, ReadCase { ",", false, std::nullopt },
        ReadCase { "1.2.3", false, std::nullopt }, ReadCase { "12a", false, std::nullopt },
        ReadCase { "1e5", false, std::nullopt }));

// Each input has at most seven fraction digits, so stampText loses nothing and 1e-9 only covers
// the conversion to and from double.
TEST(ReadStamp, ReadsBackWhatStampTextWrote)
{
    for (const QLocale& locale : { QLocale::c(), German }) {
        for (const double days : { 36892.5416667, 0.0, -0.25, 37073.0833333, 99999.9999999 }) {
            const auto back = readStamp(stampText(days, locale), locale);
            ASSERT_TRUE(back.has_value()) << days;
            EXPECT_NEAR(*back, days, 1e-9);
        }
    }
}

// ---- userLocale and reading dates ---------------------------------------

class UserLocaleTest : public ::testing::Test {
protected:
    // The fixture names the three variables the locale tests change through it.
    test::ScopedEnvironment environment { "LC_ALL", "LC_NUMERIC", "LANG" };
};

// Cases check the order of precedence. Nothing set, C.UTF-8 or POSIX gives the C locale.
// LC_NUMERIC outranks LANG, LC_ALL outranks both, and an @euro modifier is accepted.
TEST_F(UserLocaleTest, FollowsLcAllThenLcNumericThenLang)
{
    struct Case {
        const char* lcAll;
        const char* lcNumeric;
        const char* lang;
        const char* decimalPoint;
        QLocale::Language language;
    };
    const Case cases[] = {
        { nullptr, nullptr, nullptr, ".", QLocale::C },
        { nullptr, nullptr, "C.UTF-8", ".", QLocale::C },
        { nullptr, nullptr, "POSIX", ".", QLocale::C },
        { nullptr, nullptr, "de_DE.UTF-8", ",", QLocale::German },
        { nullptr, "fr_FR@euro", "en_US.UTF-8", ",", QLocale::French },
        { "en_GB.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", ".", QLocale::English },
        { "de_DE", nullptr, "en_US.UTF-8", ",", QLocale::German },
    };
    for (const auto& c : cases) {
        for (const auto& [name, value] :
            { std::pair { "LC_ALL", c.lcAll }, { "LC_NUMERIC", c.lcNumeric }, { "LANG", c.lang } }) {
            // Every case sets or unsets all three variables, so no value carries over from the
            // case before.
            if (value)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
        const QLocale locale = userLocale();
        EXPECT_EQ(locale.decimalPoint(), QString::fromLatin1(c.decimalPoint)) << c.lang;
        EXPECT_EQ(locale.language(), c.language) << (c.lcAll ? c.lcAll : "") << (c.lang ? c.lang : "");
    }
}

TEST_F(UserLocaleTest, StampsAndReadingFollowTheUsersLocale)
{
    // readStamp without a locale uses the user's locale as the environment stands at the call.
    // Switching LC_ALL between calls changes which separator is accepted.
    environment.set("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(readStamp("36892,25"), 36892.25);
    EXPECT_FALSE(readStamp("36892.25").has_value());
    environment.set("LC_ALL", "en_US.UTF-8");
    EXPECT_EQ(readStamp("36892.25"), 36892.25);
}

TEST_F(UserLocaleTest, LastSyncTextsCountAsDatesInTheUsersForms)
{
    struct Case {
        const char* locale;
        QString text;
        std::optional<double> days;
    };
    // These locales only build the expected date texts. The locale in force comes from LC_ALL in
    // each case.
    const QLocale germanLocale(QStringLiteral("de_DE"));
    const QLocale american(QStringLiteral("en_US"));
    // 06:00 UTC is a quarter day, hence 36892.25.
    const QDateTime morning(QDate(2001, 1, 1), QTime(6, 0), Qt::UTC);
    // Two-digit years are read into a window: 01 becomes 2001, and 75 becomes 1975, which is day
    // 27395. An impossible date such as 31 February, empty text and blanks are rejected.
    const Case cases[] = {
        { "de_DE.UTF-8", QStringLiteral("36892,25"), 36892.25 },
        { "de_DE.UTF-8", QStringLiteral("36892,"), 36892.0 },
        { "de_DE.UTF-8", germanLocale.toString(QDate(2001, 1, 1), QLocale::ShortFormat), 36892.0 },
        { "de_DE.UTF-8", germanLocale.toString(QDate(2001, 1, 1), QLocale::LongFormat), 36892.0 },
        { "de_DE.UTF-8", germanLocale.toString(morning, QLocale::ShortFormat), 36892.25 },
        { "de_DE.UTF-8", QStringLiteral("36892.25"), 36892.25 }, // saved under another locale
        { "en_US.UTF-8", american.toString(QDate(2001, 1, 1), QLocale::ShortFormat), 36892.0 },
        { "en_US.UTF-8", american.toString(morning, QLocale::ShortFormat), 36892.25 },
        { "en_US.UTF-8", QStringLiteral("1/1/01"), 36892.0 }, // two-digit year: 2001, not 1901
        { "en_US.UTF-8", QStringLiteral("1/1/75"), 27395.0 }, // ... and 1975, not 2075
        { "C.UTF-8", QLocale::c().toString(QDate(2001, 1, 1), QLocale::ShortFormat), 36892.0 },
        { "C.UTF-8", QStringLiteral("36892.5416667"), 36892.5416667 },
        { "C.UTF-8", QStringLiteral("abc"), std::nullopt },
        { "C.UTF-8", QString(), std::nullopt },
        { "C.UTF-8", QStringLiteral("   "), std::nullopt },
        { "C.UTF-8", QStringLiteral("31 Feb 2001"), std::nullopt },
    };
    for (const auto& c : cases) {
        environment.set("LC_ALL", c.locale);
        const auto days = dateTimeTextDays(c.text);
        // isDateTimeText must agree with whether dateTimeTextDays found a value.
        EXPECT_EQ(isDateTimeText(c.text), c.days.has_value()) << c.locale << " \"" << c.text.toStdString() << '"';
        ASSERT_EQ(days.has_value(), c.days.has_value()) << c.locale << " \"" << c.text.toStdString() << '"';
        if (c.days) {
            EXPECT_NEAR(*days, *c.days, 1e-9) << c.text.toStdString();
        }
    }
}

// A saved "LastSync" reads back whichever decimal separator it was written
// with, and in the locale's date forms with two- or four-digit years, under
// the locale named by LC_ALL or by LANG alone.
struct LastSyncCase {
    // variable is the environment variable set, and locale is its value.
    const char* variable; // LC_ALL or LANG
    const char* locale;
    const char* text;
    std::optional<double> days;
};

// Combines the environment fixture with table parameters, so each case gets its own
// ScopedEnvironment.
class LastSyncTextTable : public UserLocaleTest, public ::testing::WithParamInterface<LastSyncCase> { };

TEST_P(LastSyncTextTable, ReadsAsTheDayItNames)
{
    const auto& c = GetParam();
    environment.set(c.variable, c.locale);
    const QString text = QString::fromUtf8(c.text);
    const auto days = dateTimeTextDays(text);
    EXPECT_EQ(isDateTimeText(text), c.days.has_value());
    ASSERT_EQ(days.has_value(), c.days.has_value()) << c.variable << "=" << c.locale << " \"" << c.text << '"';
    if (c.days) {
        EXPECT_NEAR(*days, *c.days, 1e-9) << c.variable << "=" << c.locale << " \"" << c.text << '"';
    }
}

// The day number of 13 December 2026, the date every date-form case names.
constexpr double December13th2026 = 46369.0;

// The German cases reject mixed or repeated separators, an American month-first date and day 32.
// French short dates need four-digit years, so 13/12/26 is rejected. 18:00 adds 0.75. Test names
// are built from the index because the locale texts hold characters gtest does not allow in names.
INSTANTIATE_TEST_SUITE_P(Locales, LastSyncTextTable,
    ::testing::Values(LastSyncCase { "LC_ALL", "de_DE.UTF-8", "36975,5", 36975.5 },
        LastSyncCase { "LC_ALL", "de_DE.UTF-8", "36975.5", 36975.5 },
        LastSyncCase { "LC_ALL", "de_DE.UTF-8", "13.12.2026", December13th2026 },
        LastSyncCase { "LC_ALL", "de_DE.UTF-8", "13.12.26", December13th2026 },
        LastSyncCase { "LC_ALL", "de_DE.UTF-8", "13.12.2026 18:00", December13th2026 + 0.75 },
        LastSyncCase { "LC_ALL", "de_DE.UTF-8", "13.12.2026 18:00:00", December13th2026 + 0.75 },
        LastSyncCase { "LC_ALL", "de_DE.UTF-8", "Sonntag, 13. Dezember 2026", December13th2026 },
        LastSyncCase { "LC_ALL", "de_DE.UTF-8", "12/13/2026", std::nullopt }, // an American date
        LastSyncCase { "LC_ALL", "de_DE.UTF-8", "32.12.2026", std::nullopt },
        LastSyncCase { "LC_ALL", "de_DE.UTF-8", "36975,5,5", std::nullopt },
        LastSyncCase { "LC_ALL", "de_DE.UTF-8", "36975,5.5", std::nullopt },
        LastSyncCase { "LC_ALL", "en_US.UTF-8", "36975.5", 36975.5 },
        LastSyncCase { "LC_ALL", "en_US.UTF-8", "36975,5", 36975.5 },
        LastSyncCase { "LC_ALL", "en_US.UTF-8", "12/13/2026", December13th2026 },
        LastSyncCase { "LC_ALL", "en_US.UTF-8", "12/13/26", December13th2026 },
        LastSyncCase { "LC_ALL", "en_US.UTF-8", "12/13/2026 6:00 PM", December13th2026 + 0.75 },
        LastSyncCase { "LC_ALL", "en_US.UTF-8", "12/13/2026 6:00:00 PM", December13th2026 + 0.75 },
        LastSyncCase { "LC_ALL", "en_US.UTF-8", "13.12.2026", std::nullopt }, // a German date
        LastSyncCase { "LANG", "de_DE.UTF-8", "36975.5", 36975.5 },
        LastSyncCase { "LANG", "de_DE.UTF-8", "13.12.2026", December13th2026 },
        LastSyncCase { "LANG", "fr_FR.UTF-8", "36975,5", 36975.5 },
        LastSyncCase { "LANG", "fr_FR.UTF-8", "36975.5", 36975.5 },
        LastSyncCase { "LANG", "fr_FR.UTF-8", "13/12/2026", December13th2026 },
        LastSyncCase { "LANG", "fr_FR.UTF-8", "13/12/26", std::nullopt }, // French dates have four digits
        LastSyncCase { "LANG", "en_GB.UTF-8", "13/12/2026", December13th2026 },
        LastSyncCase { "LANG", "C", "36975,5", 36975.5 }, LastSyncCase { "LANG", "C", "36975.5", 36975.5 },
        LastSyncCase { "LANG", "C", "yesterday", std::nullopt }),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// A merged record is stamped after every version it merged: the moment of
// the sync where that is later, else the first stamp text after the newest
// version's, which reads back as later and compares later as text too.
TEST(StampLaterThan, IsTheMomentOrTheFirstStampAfterTheNewestVersion)
{
    // moment is the sync moment as stamp text. newest is the latest merged version's day number.
    // expected is the exact stamp.
    const struct {
        const char* moment;
        double newest;
        const char* expected;
    } cases[] = {
        { "46370.5", 46369.25, "46370.5" }, // the moment is later
        { "46370.5", 46371.25, "46371.2500001" }, // a clock ran a day ahead
        { "46370.5", 46370.5, "46370.5000001" }, // the same moment
        { "46370.5", 46371.9999999, "46372." }, // the step carries into the whole part
    };
    for (const auto& c : cases) {
        const std::string stamp = stampLaterThan(c.moment, c.newest);
        EXPECT_EQ(stamp, c.expected) << c.moment << " " << c.newest;
        // A stamp that fails to read gives 0, which is below every newest here, so the check
        // fails.
        EXPECT_GT(readStamp(stamp).value_or(0), c.newest) << stamp;
    }
}

} // namespace
} // namespace corvane
