#pragma once

#include "database/DataSetTable.h"
#include "engine/EngineTypes.h"
#include "sync/RecoveryJournal.h"
#include "sync/ResultGrids.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace corvane {

class RecordEngine;
class UserInterface;

// What applying the Details rows did, per data-set row (index 1..3).
struct ApplyOutcome {
    // A copy or deletion of that data set failed, or its writes could not be
    // committed: its pair must not be marked as synchronised.
    std::array<bool, 4> failed {};
    std::int64_t failedRows = 0;
    // The recovery journal could not be written: nothing was changed.
    bool journalFailed = false;
    // Why a database took none of its changes: the engine's result of the
    // batch that could not begin or commit ([0] primary, [1] secondary;
    // Vmx::Ok where its batch went in or it had none).
    std::array<std::array<EngineResult, 2>, 4> batchFailure {};
    // Which databases took their pair's mark with a batch that committed
    // ([0] primary, [1] secondary), whether or not the pair is synchronised.
    std::array<std::array<bool, 2>, 4> marked {};
};

// Where a run's changes are journalled: the journal, the run's number, and
// each data set's databases (index 1..3; [0] primary, [1] secondary).
struct JournalTarget {
    RecoveryJournal* journal = nullptr;
    std::int64_t run = 0;
    std::array<std::array<JournalDatabase, 2>, 4> databases {};
    // The pair's state for a record about to be overwritten (data set 1..3,
    // the record's key, the digest of the version overwritten), kept with
    // the change for an undo; may be empty, or give nothing.
    std::function<std::optional<StateBefore>(int dataSet, const std::string& key, std::uint64_t overwritten)>
        stateBefore;
};

// The mark a sync leaves in the dictionaries of both databases of a pair
// (SyncMark.h); an empty entry leaves none.
struct PairMark {
    std::string entry;
    std::string value;
    // The other pairs' marks in a side are replaced too (replaceOtherSyncMarks):
    // it takes records from a side restored from an older copy.
    bool replaceOthersInPrimary = false;
    bool replaceOthersInSecondary = false;
    // The run trusted the pair's history (see RecoveryJournal::markWrittenSince).
    bool historyTrusted = true;
};

// Carries out the Details rows top to bottom: "--->" and "<---" copy the
// record unchanged from one database of the pair into the other (the row then
// shows "="), "MERGE" writes the record merged field by field (FieldMerge.h),
// stamped with the moment of the sync (or just after the newest version it
// merges, where that is later: a clock ran ahead), to both (the row then shows "="),
// "DELETE" deletes it with a log entry; anything else is left.
// Each database's writes form one engine batch, committed before this
// returns; when a commit fails, that data set's rows show their arrows again.
// With a journal, every record overwritten, deleted or created goes into it
// first, committed before any database's batch; a change that cannot be
// journalled is not made, and a change that fails leaves no entry. With
// marks, every database a data set (index 1..3) writes into takes its pair's
// mark inside its batch; a data set is marked, and not failed, only when
// both its databases took it and none of its changes failed.
ApplyOutcome applySyncRows(RecordEngine& engine, const DataSetTable& table, DetailsGrid& details, UserInterface& ui,
    const JournalTarget* journal = nullptr, const std::array<PairMark, 4>* marks = nullptr);

} // namespace corvane
