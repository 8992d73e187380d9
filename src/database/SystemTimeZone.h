#pragma once

#include "database/TimeStamps.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Where this machine's zone comes from: the TZ variable or the zone file
// behind /etc/localtime. Only the POSIX rule of a zone file is used (the
// footer line of a TZif version 2 or later file): it describes the zone's
// current rules, which is all the stamp needs.

namespace corvane {

// The zone a TZ value names: ":Area/City", "Area/City" or an absolute path
// name a zone file (relative names under TZDIR or /usr/share/zoneinfo); any
// other text is read as a POSIX rule. nullopt when it names nothing usable.
std::optional<TimeZoneInformation> timeZoneFromTzValue(const QByteArray& tz);

// The zone of a TZif file, from its POSIX footer; nullopt when the file
// cannot be read, is not a TZif file, predates version 2 or has no rule.
std::optional<TimeZoneInformation> timeZoneFromZoneFile(const QString& path);

} // namespace corvane
