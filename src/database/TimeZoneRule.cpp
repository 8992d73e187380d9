#include "database/TimeZoneRule.h"

#include <QDate>

#include <algorithm>
#include <cctype>

namespace corvane {

namespace {

// A forward-only reader over the rule text; every parse either consumes
// what it recognised or reports failure, so malformed input ends it.
class RuleReader {
public:
    explicit RuleReader(std::string_view text)
        : text_(text)
    {
    }

    bool atEnd() const { return pos_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }
    bool take(char c)
    {
        if (peek() != c)
            return false;
        ++pos_;
        return true;
    }

    // An abbreviation: three or more letters, or any text in <...>.
    bool name()
    {
        if (take('<')) {
            const auto close = text_.find('>', pos_);
            if (close == std::string_view::npos || close == pos_)
                return false;
            pos_ = close + 1;
            return true;
        }
        std::size_t letters = 0;
        while (std::isalpha(static_cast<unsigned char>(peek()))) {
            ++pos_;
            ++letters;
        }
        return letters >= 3;
    }

    // Up to maxDigits decimal digits; nullopt when there are none.
    std::optional<int> number(std::size_t maxDigits)
    {
        int value = 0;
        std::size_t digits = 0;
        while (digits < maxDigits && std::isdigit(static_cast<unsigned char>(peek()))) {
            value = value * 10 + (text_[pos_] - '0');
            ++pos_;
            ++digits;
        }
        if (digits == 0)
            return std::nullopt;
        return value;
    }

    // [+-]h[h[h]][:mm[:ss]] in seconds, hours up to maxHours.
    std::optional<int> signedDuration(int maxHours)
    {
        int sign = 1;
        if (take('-'))
            sign = -1;
        else
            take('+');
        const auto hours = number(3);
        if (!hours || *hours > maxHours)
            return std::nullopt;
        int seconds = *hours * 3600;
        if (take(':')) {
            const auto minutes = number(2);
            if (!minutes || *minutes > 59)
                return std::nullopt;
            seconds += *minutes * 60;
            if (take(':')) {
                const auto secs = number(2);
                if (!secs || *secs > 59)
                    return std::nullopt;
                seconds += *secs;
            }
        }
        return sign * seconds;
    }

    bool startsOffset() const
    {
        const char c = peek();
        return c == '+' || c == '-' || std::isdigit(static_cast<unsigned char>(c));
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Whole minutes of an offset in seconds, rounded to the nearest minute.
std::int32_t minutesOf(int seconds)
{
    return (seconds >= 0 ? seconds + 30 : seconds - 30) / 60;
}

enum class RuleKind { Weekday, FixedDate };

struct ParsedRule {
    RuleKind kind = RuleKind::Weekday;
    SystemTime time;
};

// The date of a day of a common year, day 0 being 1 January.
SystemTime fixedDateOfDay(int dayOfYear)
{
    const QDate date = QDate(2001, 1, 1).addDays(std::min(dayOfYear, 364));
    SystemTime rule;
    rule.wYear = 1; // any non-zero year marks a fixed date; its value is not used
    rule.wMonth = date.month();
    rule.wDay = date.day();
    return rule;
}

std::optional<ParsedRule> transitionRule(RuleReader& reader)
{
    ParsedRule parsed;
    if (reader.take('M')) {
        const auto month = reader.number(2);
        if (!month || *month < 1 || *month > 12 || !reader.take('.'))
            return std::nullopt;
        const auto week = reader.number(1);
        if (!week || *week < 1 || *week > 5 || !reader.take('.'))
            return std::nullopt;
        const auto weekday = reader.number(1);
        if (!weekday || *weekday > 6)
            return std::nullopt;
        parsed.time.wMonth = *month;
        parsed.time.wDay = *week;
        parsed.time.wDayOfWeek = *weekday;
    } else if (reader.take('J')) {
        // Jn: 1..365, 29 February never counted.
        const auto day = reader.number(3);
        if (!day || *day < 1 || *day > 365)
            return std::nullopt;
        parsed.kind = RuleKind::FixedDate;
        parsed.time = fixedDateOfDay(*day - 1);
    } else {
        // n: 0..365 counting 29 February; read in a common year.
        const auto day = reader.number(3);
        if (!day || *day > 365)
            return std::nullopt;
        parsed.kind = RuleKind::FixedDate;
        parsed.time = fixedDateOfDay(*day);
    }

    int seconds = 2 * 3600; // the POSIX default: 02:00
    if (reader.take('/')) {
        const auto given = reader.signedDuration(167);
        if (!given)
            return std::nullopt;
        seconds = *given;
    }
    // Floor division keeps wMinute in 0..59 for negative times too.
    const int minutes = seconds >= 0 ? seconds / 60 : -((-seconds + 59) / 60);
    parsed.time.wHour = minutes >= 0 ? minutes / 60 : -((-minutes + 59) / 60);
    parsed.time.wMinute = minutes - parsed.time.wHour * 60;
    return parsed;
}

} // namespace

std::optional<TimeZoneInformation> parsePosixTimeZone(std::string_view text)
{
    RuleReader reader(text);
    TimeZoneInformation zone;
    if (!reader.name())
        return std::nullopt;
    const auto standardOffset = reader.signedDuration(24);
    if (!standardOffset)
        return std::nullopt;
    zone.Bias = minutesOf(*standardOffset);
    if (reader.atEnd())
        return zone;

    if (!reader.name())
        return std::nullopt;
    int daylightOffset = *standardOffset - 3600;
    if (reader.startsOffset()) {
        const auto given = reader.signedDuration(24);
        if (!given)
            return std::nullopt;
        daylightOffset = *given;
    }
    zone.DaylightBias = minutesOf(daylightOffset) - zone.Bias;

    ParsedRule start { RuleKind::Weekday, SystemTime { 0, 3, 0, 2, 2, 0 } };
    ParsedRule end { RuleKind::Weekday, SystemTime { 0, 11, 0, 1, 2, 0 } };
    if (!reader.atEnd()) {
        if (!reader.take(','))
            return std::nullopt;
        const auto parsedStart = transitionRule(reader);
        if (!parsedStart || !reader.take(','))
            return std::nullopt;
        const auto parsedEnd = transitionRule(reader);
        if (!parsedEnd || !reader.atEnd())
            return std::nullopt;
        start = *parsedStart;
        end = *parsedEnd;
    }
    if (start.kind != end.kind)
        return zone; // cannot be expressed: standard time all year
    zone.DaylightDate = start.time;
    zone.StandardDate = end.time;
    return zone;
}

} // namespace corvane
