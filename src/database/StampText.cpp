#include "database/StampText.h"

#include "database/TimeStamps.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane {

namespace {

const QDate StampEpoch(1899, 12, 30);

// The stamp's resolution: 10^7 units per day (one unit is 8.64 ms).
constexpr std::int64_t UnitsPerDay = 10'000'000;
// Beyond this many milliseconds the product with 25 below could overflow; such
// moments (hundreds of thousands of years away) take the floating path.
constexpr std::int64_t MaxExactMilliseconds = 10'000'000'000'000'000; // 1e16 ms
constexpr double MaxExactDays = 9.0e11; // days * 1e7 still fits in 64 bits

// Writes a rounded count of units (1e-7 day) in the "#######.#######" form.
std::string formatUnits(std::int64_t units, const QLocale& locale)
{
    const bool negative = units < 0;
    const std::uint64_t magnitude
        = negative ? std::uint64_t(0) - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    const std::uint64_t whole = magnitude / UnitsPerDay;
    std::uint64_t fraction = magnitude % UnitsPerDay;

    std::string text;
    if (negative && magnitude != 0)
        text += '-';
    if (whole != 0)
        text += std::to_string(whole);
    text += locale.decimalPoint().toStdString();
    if (fraction != 0) {
        std::string digits = std::to_string(fraction);
        digits.insert(0, 7 - digits.size(), '0');
        digits.erase(digits.find_last_not_of('0') + 1);
        text += digits;
    }
    return text;
}

// Rounds numerator / denominator (denominator > 0) half away from zero.
std::int64_t roundedQuotient(std::int64_t numerator, std::int64_t denominator)
{
    const std::int64_t half = denominator / 2;
    return numerator >= 0 ? (numerator + half) / denominator : -((-numerator + half) / denominator);
}

// Two-digit years read by a "yy" format land in 1930-2029, as people mean
// them, not in 1900-1999 where Qt puts them.
QDate withCenturyWindow(QDate date, const QString& format)
{
    if (!date.isValid() || format.contains(QStringLiteral("yyyy")) || !format.contains(QStringLiteral("yy")))
        return date;
    return date.year() < 1930 ? date.addYears(100) : date;
}

// A format with its two-digit year ("yy") written with four digits instead;
// the format itself when it has no such year.
QString withFourDigitYear(const QString& format)
{
    if (format.contains(QStringLiteral("yyyy")) || !format.contains(QStringLiteral("yy")))
        return format;
    QString widened = format;
    widened.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return widened;
}

// The time format with its seconds, for dates written with a full time.
QString withSeconds(const QString& timeFormat)
{
    if (timeFormat.contains(QLatin1Char('s')))
        return timeFormat;
    QString widened = timeFormat;
    const qsizetype minutes = widened.lastIndexOf(QStringLiteral("mm"));
    if (minutes >= 0)
        widened.insert(minutes + 2, QStringLiteral(":ss"));
    return widened;
}

// The date formats a last-sync date may be written in: the locale's short and
// long forms, each with its own year and with a four-digit one (people and
// programs write "13.12.2026" where the short form has "yy"). Two-digit forms
// come first: a four-digit "yyyy" would also take "26" as the year 26.
QStringList lastSyncDateFormats(const QLocale& locale)
{
    QStringList formats;
    for (const auto format : { QLocale::ShortFormat, QLocale::LongFormat })
        formats << locale.dateFormat(format);
    for (const auto format : { QLocale::ShortFormat, QLocale::LongFormat })
        formats << withFourDigitYear(locale.dateFormat(format));
    formats.removeDuplicates();
    return formats;
}

QStringList lastSyncTimeFormats(const QLocale& locale)
{
    QStringList formats { locale.timeFormat(QLocale::ShortFormat), withSeconds(locale.timeFormat(QLocale::ShortFormat)),
        locale.timeFormat(QLocale::LongFormat) };
    formats.removeDuplicates();
    return formats;
}

// The date in one of the date formats, with the century window applied.
QDate localeDate(const QString& text, const QLocale& locale, const QStringList& formats)
{
    for (const QString& format : formats) {
        const QDate date = locale.toDate(text, format);
        if (date.isValid())
            return withCenturyWindow(date, format);
    }
    return {};
}

// A date, or a date, a blank and a time of day, in the locale's forms. The
// two parts are read apart and joined without a zone: a time that the local
// clock skips is still a valid text here.
std::optional<QDateTime> localeDateTime(const QString& text, const QLocale& locale)
{
    const QStringList dateFormats = lastSyncDateFormats(locale);
    if (const QDate date = localeDate(text, locale, dateFormats); date.isValid())
        return QDateTime(date, QTime(0, 0), Qt::UTC);
    // Long dates hold blanks of their own: try every blank as the split.
    for (qsizetype blank = text.indexOf(QLatin1Char(' ')); blank >= 0;
         blank = text.indexOf(QLatin1Char(' '), blank + 1)) {
        const QDate date = localeDate(text.left(blank), locale, dateFormats);
        if (!date.isValid())
            continue;
        for (const QString& format : lastSyncTimeFormats(locale)) {
            const QTime time = locale.toTime(text.mid(blank + 1).trimmed(), format);
            if (time.isValid())
                return QDateTime(date, time, Qt::UTC);
        }
    }
    return std::nullopt;
}

// Reads optional sign, digits, separator, digits as a number of days.
std::optional<double> readDays(const QString& trimmed, const QString& separator, const QString& negativeSign)
{
    QString rest = trimmed;
    std::string number;
    if (rest.startsWith(QLatin1Char('-')) || rest.startsWith(negativeSign)) {
        number += '-';
        rest.remove(0, rest.startsWith(QLatin1Char('-')) ? 1 : negativeSign.size());
    } else if (rest.startsWith(QLatin1Char('+'))) {
        rest.remove(0, 1);
    }
    bool digitSeen = false;
    bool separatorSeen = false;
    while (!rest.isEmpty()) {
        const QChar c = rest.front();
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            number += static_cast<char>(c.unicode());
            digitSeen = true;
            rest.remove(0, 1);
        } else if (!separatorSeen && rest.startsWith(separator)) {
            number += '.';
            separatorSeen = true;
            rest.remove(0, separator.size());
        } else {
            return std::nullopt;
        }
    }
    // A bare separator is how day 0 is written, so it reads back as 0.
    if (!digitSeen && !separatorSeen)
        return std::nullopt;
    if (!digitSeen)
        number += '0';
    bool ok = false;
    const double days = QLocale::c().toDouble(QString::fromLatin1(number), &ok);
    if (!ok)
        return std::nullopt;
    return days;
}

QLocale localeNamed(const QByteArray& value)
{
    QByteArray name = value;
    const auto cut = name.indexOf('.') >= 0 ? name.indexOf('.') : name.indexOf('@');
    if (cut >= 0)
        name.truncate(cut);
    if (name.isEmpty() || name == "C" || name == "POSIX")
        return QLocale::c();
    return QLocale(QString::fromLatin1(name));
}

} // namespace

std::int64_t millisecondsSinceStampEpoch(QDate date, QTime time)
{
    // Clamped far outside any real moment so the multiplication cannot overflow.
    constexpr std::int64_t MaxDays = 100'000'000'000;
    std::int64_t days = date.toJulianDay() - StampEpoch.toJulianDay();
    days = std::clamp(days, -MaxDays, MaxDays);
    return days * MillisecondsPerDay + time.msecsSinceStartOfDay();
}

std::string stampTextOfMilliseconds(std::int64_t milliseconds, const QLocale& locale)
{
    if (milliseconds > MaxExactMilliseconds || milliseconds < -MaxExactMilliseconds)
        return stampText(static_cast<double>(milliseconds) / MillisecondsPerDay, locale);
    // units = ms * 10^7 / 86 400 000 = ms * 25 / 216, exactly.
    return formatUnits(roundedQuotient(milliseconds * 25, 216), locale);
}

std::string stampText(double days, const QLocale& locale)
{
    if (!std::isfinite(days))
        return {};
    if (std::fabs(days) < MaxExactDays)
        return formatUnits(std::llround(days * UnitsPerDay), locale);
    // No fraction digit is meaningful this far out: the whole part alone.
    QString whole = QString::number(std::round(days), 'f', 0);
    return whole.toStdString() + locale.decimalPoint().toStdString();
}

std::optional<double> readStamp(std::string_view text, const QLocale& locale)
{
    const QString trimmed = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed();
    return readDays(trimmed, locale.decimalPoint(), locale.negativeSign());
}

std::optional<double> readStamp(std::string_view text)
{
    return readStamp(text, userLocale());
}

std::optional<double> dateTimeTextDays(const QString& text, const QLocale& locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // A stamp saved under another locale reads back: "36975,5" and "36975.5"
    // are the same day whatever the separator of this one.
    for (const QString& separator : { locale.decimalPoint(), QStringLiteral("."), QStringLiteral(",") })
        if (const auto days = readDays(trimmed, separator, locale.negativeSign()))
            return days;
    if (const auto moment = localeDateTime(trimmed, locale)) {
        return static_cast<double>(millisecondsSinceStampEpoch(moment->date(), moment->time()))
            / static_cast<double>(MillisecondsPerDay);
    }
    return std::nullopt;
}

std::optional<double> dateTimeTextDays(const QString& text)
{
    return dateTimeTextDays(text, userLocale());
}

bool isDateTimeText(const QString& text)
{
    return dateTimeTextDays(text).has_value();
}

QLocale userLocale()
{
    for (const char* variable : { "LC_ALL", "LC_NUMERIC", "LANG" }) {
        const QByteArray value = qgetenv(variable);
        if (!value.isEmpty())
            return localeNamed(value);
    }
    return QLocale::c();
}

} // namespace corvane
