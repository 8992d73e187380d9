/*
 * Builds three-way field merges for records edited on both sides since the last sync, and compares
 * record versions for display. mergeOf goes through several checks, and each returns no merge on
 * failure. It finds the pair's saved state entry for the record and requires edits on both sides.
 * It then loads the base version and rereads both current versions. prepareMerges hands mergeOf to
 * the shared routine, and compareRecord shows either a prepared merge or both versions read
 * afresh.
 */
#include "app/SyncRun.h"
#include "database/DatabaseIdentity.h"
#include "database/ReadRecord.h"
#include "database/RecordCellText.h"
#include "database/RecordDigest.h"
#include "database/TimeStamps.h"
#include "engine/RecordLayout.h"
#include "sync/FieldMerge.h"

#include <algorithm>

namespace corvane {

namespace {

// The record's data on one side, exactly the version the analysis read.
std::optional<std::string> analysedVersion(
    RecordEngine& engine, EngineHandle handle, const std::string& key, std::uint64_t digest)
{
    std::optional<RecordData> data;
    // A failed read, a missing record or a digest different from the analysed one gives nullopt,
    // so a record changed since the analysis is never merged.
    if (!readRecordData(engine, handle, key, data) || !data || recordDigest(*data) != digest)
        return std::nullopt;
    return data;
}

} // namespace

std::optional<RecordMerge> SyncRun::mergeOf(const DetailsRow& row, const AnalysisRules& rules)
{
    // Data-set numbers run from 1 to RowCount, and a merge needs the record on both sides.
    if (row.dataSet < 1 || row.dataSet > DataSetTable::RowCount || !row.primaryKey || !row.secondaryKey)
        return std::nullopt;
    const auto index = static_cast<std::size_t>(row.dataSet);
    const std::optional<PairState>& state = pairStates_.at(index);
    // Without the pair's state or a state store there is no base to merge from.
    if (!state || !recordStates_)
        return std::nullopt;
    const std::string stateKey = recordCellText(row, RecordSide::Primary);
    const StateEntry* entry = state->find(stateKey);
    if (!entry)
        return std::nullopt;
    // Only two edits of the base merge: a side restored or replaced since
    // the last sync may hold an older copy instead (editedSinceLastSync).
    const auto edited = [&](RecordSide side) {
        const bool primary = side == RecordSide::Primary;
        return editedSinceLastSync(row.dataSet, *row.key(side), side, primary ? row.primaryStamp : row.secondaryStamp,
            primary ? row.primaryDigest : row.secondaryDigest, *entry, rules);
    };
    if (!edited(RecordSide::Primary) || !edited(RecordSide::Secondary))
        return std::nullopt;
    const DataSetRow& pair = table_.row(row.dataSet);
    RecordMerge merge;
    // The base is looked up by the digest the state recorded for this record and may be absent.
    merge.base = recordStates_->loadBase(storedPairSection(engine_, pair), stateKey, entry->digest);
    if (!merge.base)
        return std::nullopt;
    std::optional<std::string> primary
        = analysedVersion(engine_, pair.PrimaryHandle, *row.primaryKey, row.primaryDigest);
    std::optional<std::string> secondary
        = analysedVersion(engine_, pair.SecondaryHandle, *row.secondaryKey, row.secondaryDigest);
    if (!primary || !secondary)
        return std::nullopt;
    merge.primary = std::move(*primary);
    merge.secondary = std::move(*secondary);
    // The data-set number is cast to DataSetKind to find its layout's last-modified field.
    merge.stampField = layoutOf(static_cast<DataSetKind>(row.dataSet)).lastModifiedField;
    // Stamps compare as texts, as the analysis compares them.
    merge.preferred = row.secondaryStamp > row.primaryStamp ? RecordSide::Secondary : RecordSide::Primary;
    // Takes the newest of the state's stamp and both sides' stamps, with an unreadable stamp
    // counting as 0. For example, state 10, primary 12 and secondary unreadable give 12.
    merge.newestStamp = std::max(
        { entry->stamp, readStamp(row.primaryStamp).value_or(0), readStamp(row.secondaryStamp).value_or(0) });
    return merge;
}

void SyncRun::prepareMerges(const AnalysisRules& rules)
{
    corvane::prepareMerges(details_, counts_, [&](const DetailsRow& row) { return mergeOf(row, rules); });
}

RecordComparison SyncRun::compareRecord(const DetailsRow& row, std::optional<RecordSide> only) const
{
    if (row.dataSet < 1 || row.dataSet > DataSetTable::RowCount)
        return {};
    // A row holding a valid merge index is shown through its merge. The flag says whether the
    // row's direction is still Merge.
    if (row.merge >= 0 && static_cast<std::size_t>(row.merge) < details_.merges.size())
        return compareMerge(
            row.dataSet, details_.merges[static_cast<std::size_t>(row.merge)], row.direction == Direction::Merge);
    const DataSetRow& pair = table_.row(row.dataSet);
    const auto versionOf = [&](RecordSide side) {
        const std::optional<std::string>& key = row.key(side);
        // When one side is asked for alone, the other side shows as empty text.
        if (only && side != *only)
            return std::string();
        std::optional<RecordData> data;
        if (key)
            readRecordData(
                engine_, side == RecordSide::Primary ? pair.PrimaryHandle : pair.SecondaryHandle, *key, data);
        // A missing key or a failed read also shows as empty text.
        return data.value_or(std::string());
    };
    return compareVersions(row.dataSet, versionOf(RecordSide::Primary), versionOf(RecordSide::Secondary));
}

} // namespace corvane
