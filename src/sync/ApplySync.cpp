#include "sync/ApplySync.h"

#include "base/UserInterface.h"
#include "database/DatabaseIdentity.h"
#include "database/ReadRecord.h"
#include "database/RecordDigest.h"
#include "database/SyncMark.h"
#include "database/TimeStamps.h"
#include "engine/RecordEngine.h"
#include "sync/FieldMerge.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane {

namespace {

// Journals one change of a data set's side: the change's number in the
// journal, -1 without a journal, 0 when it could not be journalled.
std::int64_t journalChange(const JournalTarget* journal, const DataSetTable& table, int dataSet, bool secondary,
    const std::string& key, std::optional<RecordData> before, const RecordData* after)
{
    if (!journal)
        return -1;
    JournalEntry entry;
    entry.run = journal->run;
    entry.dataSet = dataSet;
    entry.caption = table.row(dataSet).Caption;
    entry.secondary = secondary;
    entry.database = journal->databases.at(static_cast<std::size_t>(dataSet)).at(secondary ? 1 : 0);
    entry.key = key;
    entry.change = !before ? JournalChange::Created : !after ? JournalChange::Deleted : JournalChange::Overwritten;
    if (entry.change == JournalChange::Overwritten && journal->stateBefore)
        entry.stateBefore = journal->stateBefore(dataSet, key, recordDigest(*before));
    entry.before = std::move(before);
    if (after)
        entry.afterDigest = recordDigest(*after);
    return journal->journal->record(entry);
}

// Makes one journalled change: the journal entry first, then the write;
// an entry whose write failed is taken back, so that the journal, its
// counts and an undo know only what reached the database.
template <typename Write> bool journalledWrite(const JournalTarget* journal, std::int64_t change, Write write)
{
    if (change == 0)
        return false;
    if (write())
        return true;
    if (change > 0)
        journal->journal->drop(change);
    return false;
}

bool copyRecord(RecordEngine& engine, const DataSetTable& table, const JournalTarget* journal, int dataSet,
    bool toSecondary, EngineHandle from, EngineHandle to, const std::string& key)
{
    std::optional<RecordData> data;
    if (!readRecordData(engine, from, key, data) || !data)
        return false;
    std::optional<RecordData> before;
    if (journal && !readRecordData(engine, to, key, before))
        return false;
    const std::int64_t change = journalChange(journal, table, dataSet, toSecondary, key, std::move(before), &*data);
    return journalledWrite(
        journal, change, [&] { return engine.VmxPut(to, key, *data, Vmx::PutAddOrReplace) == Vmx::Ok; });
}

// Writes the merged record to both sides, each write journalled first.
// Only the versions the analysis merged are merged over: a side changed
// since then fails the row, and the next analysis sees the change.
bool mergeRecord(RecordEngine& engine, const DataSetTable& table, const JournalTarget* journal, int dataSet,
    const DetailsRow& row, RecordMerge& merge, const std::string& stamp)
{
    const DataSetRow& pair = table.row(dataSet);
    std::optional<RecordData> primary;
    std::optional<RecordData> secondary;
    if (!readRecordData(engine, pair.PrimaryHandle, *row.primaryKey, primary) || !primary
        || recordDigest(*primary) != row.primaryDigest
        || !readRecordData(engine, pair.SecondaryHandle, *row.secondaryKey, secondary) || !secondary
        || recordDigest(*secondary) != row.secondaryDigest)
        return false;
    const std::string written = stampLaterThan(stamp, merge.newestStamp);
    const std::optional<RecordData> merged = mergedRecord(merge, written);
    if (!merged)
        return false;
    const auto write = [&](bool toSecondary, std::optional<RecordData> before) {
        const std::string& key = toSecondary ? *row.secondaryKey : *row.primaryKey;
        const std::int64_t change
            = journalChange(journal, table, dataSet, toSecondary, key, std::move(before), &*merged);
        return journalledWrite(journal, change, [&] {
            return engine.VmxPut(
                       toSecondary ? pair.SecondaryHandle : pair.PrimaryHandle, key, *merged, Vmx::PutAddOrReplace)
                == Vmx::Ok;
        });
    };
    if (!write(false, std::move(primary)) || !write(true, std::move(secondary)))
        return false;
    merge.writtenStamp = written;
    merge.writtenDigest = recordDigest(*merged);
    return true;
}

bool deleteRecord(RecordEngine& engine, const DataSetTable& table, const JournalTarget* journal, int dataSet,
    bool inSecondary, EngineHandle handle, const std::string& key)
{
    std::int64_t change = -1;
    if (journal) {
        std::optional<RecordData> before;
        if (!readRecordData(engine, handle, key, before) || !before)
            return false;
        change = journalChange(journal, table, dataSet, inSecondary, key, std::move(before), nullptr);
    }
    return journalledWrite(journal, change, [&] { return dbDeleteRecord(engine, table, handle, key) == Vmx::Ok; });
}

// Commits a database's batch; one that cannot be committed is rolled back,
// so the file holds either all of the batch's changes or none.
EngineResult commit(RecordEngine& engine, EngineHandle handle)
{
    const EngineResult result = engine.VmxCommitBatch(handle);
    if (result != Vmx::Ok)
        engine.VmxRollbackBatch(handle);
    return result;
}

// A change made inside a batch, remembered so the row can show it again as
// not done when the batch cannot be committed.
struct AppliedChange {
    std::size_t row;
    Direction direction; // as the row had it
    bool inSecondary; // the database that was written
    std::optional<std::string> overwrittenKey; // a copy's target side before the copy
};

} // namespace

ApplyOutcome applySyncRows(RecordEngine& engine, const DataSetTable& table, DetailsGrid& details, UserInterface& ui,
    const JournalTarget* journal, const std::array<PairMark, 4>* marks)
{
    ApplyOutcome outcome;
    if (journal && !journal->journal->beginChanges()) {
        outcome.journalFailed = true;
        outcome.failed.fill(true);
        return outcome;
    }
    // Every change is made inside its database's batch, which commits after
    // the journal: a database the engine would not batch (never opened, or
    // open read-only) takes no change at all.
    std::array<std::array<bool, 2>, 4> batched {};
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        for (const std::size_t side : { 0u, 1u }) {
            const EngineHandle handle = side == 0 ? table.row(i).PrimaryHandle : table.row(i).SecondaryHandle;
            const EngineResult result = engine.VmxBeginBatch(handle);
            batched[index][side] = result == Vmx::Ok;
            if (handle != 0 && result != Vmx::Ok)
                outcome.batchFailure[index][side] = result;
        }
    }
    const auto inBatch = [&batched](int dataSet, bool secondary) {
        return batched[static_cast<std::size_t>(dataSet)][secondary ? 1 : 0];
    };

    std::array<std::vector<AppliedChange>, 4> applied;
    std::string mergeStamp;
    const auto total = static_cast<std::int64_t>(details.rows.size());
    const QString caption = QStringLiteral("Performing Record Sync now...");
    ui.showProgress(0, 1, QString());
    for (std::size_t r = 0; r < details.rows.size(); ++r) {
        DetailsRow& row = details.rows[r];
        bool ok = true;
        // A row's data set outside the table fails without a change.
        const int dataSet = row.dataSet >= 1 && row.dataSet <= DataSetTable::RowCount ? row.dataSet : 0;
        const DataSetRow* pair = dataSet != 0 ? &table.row(dataSet) : nullptr;
        switch (row.direction) {
        case Direction::ToSecondary:
        case Direction::ToPrimary: {
            const bool toSecondary = row.direction == Direction::ToSecondary;
            const std::optional<std::string>& source
                = row.key(toSecondary ? RecordSide::Primary : RecordSide::Secondary);
            std::optional<std::string>& target = row.key(toSecondary ? RecordSide::Secondary : RecordSide::Primary);
            ok = pair && source && inBatch(dataSet, toSecondary)
                && copyRecord(engine, table, journal, dataSet, toSecondary,
                    toSecondary ? pair->PrimaryHandle : pair->SecondaryHandle,
                    toSecondary ? pair->SecondaryHandle : pair->PrimaryHandle, *source);
            if (ok) {
                applied[static_cast<std::size_t>(dataSet)].push_back(
                    AppliedChange { r, row.direction, toSecondary, target });
                target = source;
                row.direction = Direction::Applied;
            }
            break;
        }
        case Direction::Delete: {
            const bool fromPrimary = row.primaryKey.has_value();
            const std::optional<std::string>& key = fromPrimary ? row.primaryKey : row.secondaryKey;
            ok = pair && key && inBatch(dataSet, !fromPrimary)
                && deleteRecord(engine, table, journal, dataSet, !fromPrimary,
                    fromPrimary ? pair->PrimaryHandle : pair->SecondaryHandle, *key);
            if (ok)
                applied[static_cast<std::size_t>(dataSet)].push_back(
                    AppliedChange { r, row.direction, !fromPrimary, std::nullopt });
            break;
        }
        case Direction::Merge: {
            RecordMerge* merge = row.merge >= 0 && static_cast<std::size_t>(row.merge) < details.merges.size()
                ? &details.merges[static_cast<std::size_t>(row.merge)]
                : nullptr;
            if (mergeStamp.empty())
                mergeStamp = currentUtcStamp(); // the moment of the sync: both sides' merged records carry it
            ok = pair && merge && row.primaryKey && row.secondaryKey && inBatch(dataSet, false)
                && inBatch(dataSet, true) && mergeRecord(engine, table, journal, dataSet, row, *merge, mergeStamp);
            if (ok) {
                for (const bool inSecondary : { false, true })
                    applied[static_cast<std::size_t>(dataSet)].push_back(AppliedChange { r, row.direction, inSecondary,
                        row.key(inSecondary ? RecordSide::Secondary : RecordSide::Primary) });
                row.direction = Direction::Applied;
            }
            break;
        }
        case Direction::Ignore:
        case Direction::Applied:
            break;
        }
        if (!ok) {
            ++outcome.failedRows;
            outcome.failed[static_cast<std::size_t>(dataSet)] = true;
        }
        ui.showProgress(static_cast<std::int64_t>(r) + 1, total, caption);
    }

    // Every database this sync writes into takes its mark, committed with
    // the changes, whether or not the pair's sync completes: a database
    // that kept its old mark after taking changes would look, to a later
    // run, the same copy as one restored from before them. Only a pair both
    // of whose databases took the mark, and none of whose changes failed,
    // is synchronised.
    for (int i = 1; marks && i <= DataSetTable::RowCount; ++i) {
        const PairMark& mark = (*marks)[static_cast<std::size_t>(i)];
        const auto index = static_cast<std::size_t>(i);
        if (mark.entry.empty())
            continue;
        const QString section = journal ? journal->databases.at(index)[0].pairSection : QString();
        const bool anyBatched = inBatch(i, false) || inBatch(i, true);
        bool marked = !outcome.failed[index] && inBatch(i, false) && inBatch(i, true);
        if (anyBatched)
            marked = (!journal || journal->journal->recordMark(journal->run, section, mark.value, mark.historyTrusted))
                && marked;
        for (const bool secondary : { false, true }) {
            if (!inBatch(i, secondary))
                continue;
            const EngineHandle handle = secondary ? table.row(i).SecondaryHandle : table.row(i).PrimaryHandle;
            const bool replaceOthers = secondary ? mark.replaceOthersInSecondary : mark.replaceOthersInPrimary;
            const bool wrote = engine.VmxWriteDict(handle, mark.entry, mark.value) == Vmx::Ok;
            outcome.marked[index][secondary ? 1 : 0] = wrote;
            marked = wrote && (!replaceOthers || replaceOtherSyncMarks(engine, handle, mark.entry, nullptr)) && marked;
        }
        if (!marked)
            outcome.failed[index] = true;
    }

    // What was replaced is kept before anything is replaced: a journal that
    // cannot be committed takes every batch back with it.
    const bool journalled = !journal || journal->journal->commitChanges();
    if (!journalled)
        outcome.journalFailed = true;
    const auto commitOrDrop = [&](int dataSet, std::size_t side, EngineHandle handle) {
        const auto index = static_cast<std::size_t>(dataSet);
        if (!batched[index][side])
            return journalled;
        if (!journalled) {
            engine.VmxRollbackBatch(handle);
            return false;
        }
        outcome.batchFailure[index][side] = commit(engine, handle);
        return outcome.batchFailure[index][side] == Vmx::Ok;
    };
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        const DataSetRow& dataSet = table.row(i);
        const bool primaryCommitted = commitOrDrop(i, 0, dataSet.PrimaryHandle);
        const bool secondaryCommitted = commitOrDrop(i, 1, dataSet.SecondaryHandle);
        auto& marked = outcome.marked[static_cast<std::size_t>(i)];
        marked = { marked[0] && primaryCommitted && batched[static_cast<std::size_t>(i)][0],
            marked[1] && secondaryCommitted && batched[static_cast<std::size_t>(i)][1] };
        if (journal && journalled) {
            // A batch rolled back did not happen: nothing of it to undo.
            if (!primaryCommitted)
                journal->journal->forget(journal->run, i, false);
            if (!secondaryCommitted)
                journal->journal->forget(journal->run, i, true);
        }
        if (primaryCommitted && secondaryCommitted)
            continue;
        // The failed batch was rolled back: its changes did not happen.
        outcome.failed[static_cast<std::size_t>(i)] = true;
        for (AppliedChange& change : applied[static_cast<std::size_t>(i)]) {
            if (change.inSecondary ? secondaryCommitted : primaryCommitted)
                continue;
            DetailsRow& row = details.rows[change.row];
            if (change.direction == Direction::Merge && row.direction == Direction::Merge)
                continue; // failed with its other side
            ++outcome.failedRows;
            if (change.direction == Direction::Delete)
                continue;
            row.direction = change.direction;
            row.key(change.inSecondary ? RecordSide::Secondary : RecordSide::Primary)
                = std::move(change.overwrittenKey);
        }
    }
    return outcome;
}

} // namespace corvane
