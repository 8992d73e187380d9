#pragma once

#include <QString>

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

// The pair's last-sync stamp text from its two copies: the settings' value
// (empty when there is none) and the one saved with the pair's record state
// (empty when none was). A sync commits the state, moment included, before
// it writes the settings' copy, which is not flushed: after a power cut that
// copy may be older than the state's, or gone with the whole file, and the
// state's then counts. A settings value that is a date no older than the
// state's counts as it is (a run that found the pair unchanged writes only
// the settings); one that is no date ("0", written by an undo that could
// not change the state) stays "0", never synchronised.
QString laterLastSync(const QString& settingsValue, const QString& stateValue);

} // namespace corvane
