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
    bool emptySide = false; // the side holds no record while the other holds many
};

// The sides a run would cut down: more than half of the side's records (and
// more than 10) deleted, or an empty side facing records: a side that held
// records at the pair's last sync by its record state (stateRecords, 0 where
// the pair has no state), or without a state, one facing more than 10
// records in a pair synchronised before. included: data-set rows (1..3)
// taking part.
std::vector<MassDeletion> findMassDeletions(const DataSetTable& table, const DetailsGrid& details,
    const std::array<bool, DataSetTable::RowCount + 1>& included,
    const std::array<std::size_t, DataSetTable::RowCount + 1>& stateRecords);

// The counts for the person: one line per side.
QString massDeletionText(const std::vector<MassDeletion>& found);

} // namespace corvane
