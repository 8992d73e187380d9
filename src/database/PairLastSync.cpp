/*
 * Turns a pair's saved last-sync texts into a day count, and picks which of its two saved stamps
 * counts.
 */
#include "database/PairLastSync.h"

#include "database/DataSetTable.h"
#include "database/TimeStamps.h"

namespace corvane {

double lastSyncDays(const DataSetRow& row)
{
    return dateTimeTextDays(row.LastSync).value_or(0.0);
}

QString laterLastSync(const QString& settingsValue, const QString& stateValue)
{
    const std::optional<double> state = dateTimeTextDays(stateValue);
    if (settingsValue.isEmpty())
        return state ? stateValue : QStringLiteral("0");
    const std::optional<double> settings = dateTimeTextDays(settingsValue);
    // A non-empty settings value that is no date, or is zero or negative, gives "0" even when the
    // state holds a date.
    if (!settings || *settings <= 0)
        return QStringLiteral("0");
    return state && *state > *settings ? stateValue : settingsValue;
}

} // namespace corvane
