#pragma once

#include "database/RecordCollection.h"
#include "sync/ResultGrids.h"

#include <array>
#include <cstdint>
#include <optional>

namespace corvane {

class UserInterface;

// The seven counts of one analysis.
struct AnalysisCounts {
    std::int32_t IdenticalCount = 0;          // on both sides with equal stamps
    std::int32_t NewerInPrimaryCount = 0;     // on both sides, primary stamp later: "--->"
    std::int32_t NewerInSecondaryCount = 0;   // on both sides, secondary stamp later: "<---"
    std::int32_t NewInPrimaryCount = 0;       // only in the primary, to be copied: "--->"
    std::int32_t NewInSecondaryCount = 0;     // only in the secondary, to be copied: "<---"
    std::int32_t DeleteFromPrimaryCount = 0;  // only in the primary, to be deleted there
    std::int32_t DeleteFromSecondaryCount = 0;// only in the secondary, to be deleted there
};

// What decides a one-sided record: with Smart Delete on, a record older than
// its pair's last synchronisation was deleted on the other side since and is
// deleted; otherwise it is new and is copied.
struct AnalysisRules {
    bool smartDelete = false;
    // Per data-set row (index 1..3): the pair's last-sync moment in days
    // since 1899-12-30 UTC; 0 for a pair never synchronised.
    std::array<double, 4> lastSyncDays{};
};

// Matches the two collections by key and appends one Details row for every
// record that differs: first the primary records in their order, then the
// records found only in the secondary. Both collections are empty afterwards.
// Progress is reported for every record examined.
void AnalyzeRecords(RecordCollection& primaryRecords, RecordCollection& secondaryRecords,
                    const AnalysisRules& rules, DetailsGrid& details, AnalysisCounts& counts, UserInterface& ui);

// Drops every entry of one data set (row 1..3) from a collection.
void RemoveDataSet(RecordCollection& records, int row);

} // namespace corvane
