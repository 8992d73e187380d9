#pragma once

#include "database/TimeStamps.h"

#include <optional>
#include <string_view>

namespace corvane {

// Reads a POSIX TZ rule such as "CET-1CEST,M3.5.0,M10.5.0/3" into the zone
// record. The POSIX offset already means "UTC = local + offset", so CET-1 is
// Bias -60. The daylight offset, when given, sets DaylightBias (default -60).
// "Mm.w.d" rules map onto weekday rules (week 5 = last). Day-of-year rules
// ("Jn", "n") become fixed-date rules in a common (non-leap) year; when only
// one of the two rules is of that kind the pair cannot be expressed and the
// zone keeps its standard time all year. A daylight name without rules takes
// the POSIX default "M3.2.0,M11.1.0". nullopt when the text is not a rule.
std::optional<TimeZoneInformation> parsePosixTimeZone(std::string_view rule);

} // namespace corvane
