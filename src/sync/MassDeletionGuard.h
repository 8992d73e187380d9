#pragma once

#include "database/DataSetTable.h"
#include "sync/ResultGrids.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace corvane {

// A side of a data set that a run would empty or mostly delete: more often
// an emptied or damaged file than the person's wish.
struct MassDeletion {
    int row = 0; // 1..3
    QString caption;
    bool secondary = false; // the side concerned
    std::int64_t deletions = 0; // Details rows that delete from that side
    std::int64_t records = 0; // the side's records when it was opened
    bool otherSideEmpty = false; // the other side holds no record: most likely emptied by mistake
};

// The sides a run would cut down, counted by the deletions it would really
// make: more than half of a side's records deleted, where that is more than
// 10 records or the other side holds none (an emptied side whose deletions
// would follow it). A side that is only refilled deletes nothing and is not
// listed. included: data-set rows (1..3) taking part.
std::vector<MassDeletion> findMassDeletions(const DataSetTable& table, const DetailsGrid& details,
    const std::array<bool, DataSetTable::RowCount + 1>& included);

// The counts for the person: one line per side.
QString massDeletionText(const std::vector<MassDeletion>& found);

} // namespace corvane
