#pragma once

namespace corvane {

struct DataSetRow;

// The pair's last complete sync as a day count; 0 when it was never
// synchronised (its stamp "0") or its stamp does not read as a date, which
// must count as never: nothing it says can tell a deletion from a new record.
double lastSyncDays(const DataSetRow& row);

inline bool synchronisedBefore(const DataSetRow& row)
{
    return lastSyncDays(row) > 0;
}

} // namespace corvane
