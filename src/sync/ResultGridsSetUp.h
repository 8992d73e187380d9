#pragma once

#include "sync/Analysis.h"
#include "sync/ResultGrids.h"

#include <QString>

#include <cstdint>

namespace corvane {

// Lays out both grids for a new pass: Summary labels and captions, the two
// locations (lower case, as given) in row 1, every count cell empty; the
// Details grid cut down to its caption row.
void SetUpResultGrids(
    SummaryGrid& summary, DetailsGrid& details, const QString& primaryLocation, const QString& secondaryLocation);

// Back: empties the Details grid and the Summary's count and location cells;
// captions and labels stay.
void clearResultGrids(SummaryGrid& summary, DetailsGrid& details);

// The count rows from Identical to Expected, from the analysis's counts; the expected results are
// the totals of row 2 (written by Next) plus the records to come in, less the
// records to be deleted.
void ShowAnalysisCounts(SummaryGrid& summary, const AnalysisCounts& counts);

// The Conflicts row: how many Details rows are records changed on both
// sides (or with equal stamps and different contents) that nobody decided
// yet, which a person should look at before Synchronize.
void ShowConflictCount(SummaryGrid& summary, const DetailsGrid& details);

// The Actual Results row: the record counts of both sides after the sync.
void ShowActualCounts(SummaryGrid& summary, std::int64_t primaryTotal, std::int64_t secondaryTotal);

} // namespace corvane
