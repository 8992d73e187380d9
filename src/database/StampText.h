#pragma once

#include <QDate>
#include <QLocale>
#include <QTime>

#include <cstdint>
#include <string>

// Exact helpers behind the stamp text: moments as whole milliseconds since
// 1899-12-30 00:00, so the rounding to seven fraction digits is done on
// integers and never depends on binary floating point.

namespace corvane {

constexpr std::int64_t MillisecondsPerDay = 86'400'000;

// Milliseconds since 1899-12-30 00:00 of the naive date and time.
std::int64_t millisecondsSinceStampEpoch(QDate date, QTime time);

// The stamp text of a moment given in milliseconds since 1899-12-30 00:00 UTC.
std::string stampTextOfMilliseconds(std::int64_t milliseconds, const QLocale& locale);

} // namespace corvane
