#include "database/PairLastSync.h"

#include "database/DataSetTable.h"
#include "database/TimeStamps.h"

namespace corvane {

double lastSyncDays(const DataSetRow& row)
{
    return dateTimeTextDays(row.LastSync).value_or(0.0);
}

} // namespace corvane
