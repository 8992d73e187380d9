#pragma once

#include "database/RecordCollection.h"
#include "sync/RecordState.h"
#include "sync/ResultGrids.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

class UserInterface;

// The counts of one analysis.
struct AnalysisCounts {
    std::int32_t IdenticalCount = 0; // on both sides with equal stamps
    std::int32_t NewerInPrimaryCount = 0; // on both sides, primary stamp later: "--->"
    std::int32_t NewerInSecondaryCount = 0; // on both sides, secondary stamp later: "<---"
    std::int32_t NewInPrimaryCount = 0; // only in the primary, to be copied: "--->"
    std::int32_t NewInSecondaryCount = 0; // only in the secondary, to be copied: "<---"
    std::int32_t DeleteFromPrimaryCount = 0; // only in the primary, to be deleted there
    std::int32_t DeleteFromSecondaryCount = 0; // only in the secondary, to be deleted there
    std::int32_t MergedCount = 0; // changed on both sides, to be merged field by field: "MERGE"
};

// What decides a one-sided record, with Smart Delete on. Where the pair's
// record state can be trusted (see trusted), a record whose key both sides
// held at the last sync was deleted on the other side since: it is deleted
// when unchanged here since, and copied back when edited (an edit wins over
// a deletion); a key not in the state is new and is copied, whatever its
// stamp. Where it cannot, nothing is deleted: every one-sided record is
// copied. With Smart Delete off every one-sided record is copied too.
struct AnalysisRules {
    bool smartDelete = false;
    // Per data-set row (index 1..3): the pair's last-sync moment in days
    // since 1899-12-30 UTC; 0 for a pair never synchronised.
    std::array<double, 4> lastSyncDays {};
    // Per data-set row: the pair's record state; nullptr for none.
    std::array<const PairState*, 4> states {};
    // Per data-set row: the state tells the truth about both databases as
    // they are now: the pair was synchronised before and each side carries
    // the sync mark the state recorded for it. Only then does a one-sided
    // record count as deleted on the other side, and does an edit that kept
    // its stamp travel to the side that still holds the state's version.
    std::array<bool, 4> trusted {};
    // Per data-set row and side ([0] primary, [1] secondary): the side
    // carries the mark the pair's state recorded for it (or one this
    // computer's journal shows a later sync wrote), so it is the copy the
    // state speaks of, changed since only by edits. Both are set where the
    // pair is trusted; one alone where the other side was restored or
    // replaced (trusted implies both).
    std::array<std::array<bool, 2>, 4> keptMark {};
    // Whether the pair of a data-set row (1..3) once replaced or deleted this
    // version (digest) of the record under key ("1234"): then its coming
    // back is an older copy, not an edit that kept its stamp. May be empty.
    std::function<bool(int row, const std::string& key, std::uint64_t digest)> replacedBefore;
};

// Whether one side's version of a record both sides hold (its stamp text and
// digest) is an edit made since the pair's last sync, entry being the
// record's state. A side that kept its mark holds the state's copy, changed
// since only by edits: any difference from the entry is one, whatever its
// stamp (a clock behind, or a program that kept the stamp). A side restored
// or replaced may hold an older copy instead: its version counts as an edit
// only where it is stamped after the entry and is no version the pair
// replaced or deleted before.
bool editedSinceLastSync(int dataSet, const std::string& key, RecordSide side, std::string_view stamp,
    std::uint64_t digest, const StateEntry& entry, const AnalysisRules& rules);

// Per data-set row (index 1..3): the records found on both sides with equal
// stamps and contents, what the record state after Synchronize starts from.
using AgreedRecords = std::array<std::vector<StateEntry>, 4>;

// What an analysis learns besides its rows, per data-set row (index 1..3).
struct AnalysisFindings {
    AgreedRecords agreed;
    // One-sided records copied, with Smart Delete on, because the pair's
    // history could not be trusted, which would otherwise have counted as
    // deleted on the other side: by the state, or where there is none, by
    // being older than the pair's last sync.
    std::array<std::int64_t, 4> notDeleted {};
};

// Matches the two collections by key and appends one Details row for every
// record that differs: first the primary records in their order, then the
// records found only in the secondary. Both collections are empty afterwards.
// Progress is reported for every record examined. Where the pair's state
// knows the record, it decides (editedSinceLastSync): the one side whose
// version is an edit is copied over the other, whatever the stamps; where
// neither is, the side that still holds the state's version is copied over
// an older copy. A record both sides edited is marked as a conflict; its
// recommendation is the newer stamp's, as it is everywhere the state cannot
// tell. Two versions with equal stamps but different contents where only
// one is an edit (one that kept its stamp) copy it, counted as more recent;
// otherwise they are a conflict shown as an "Ignore" row and counted as
// identical.
// findings, when given, receives the records both sides hold equal and the
// records kept for want of a trusted history.
void analyzeRecords(RecordCollection& primaryRecords, RecordCollection& secondaryRecords, const AnalysisRules& rules,
    DetailsGrid& details, AnalysisCounts& counts, UserInterface& ui, AnalysisFindings* findings = nullptr);

// Drops every entry of one data set (row 1..3) from a collection.
void removeDataSet(RecordCollection& records, int row);

} // namespace corvane
