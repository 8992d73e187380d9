#include "app/SyncRun.h"
#include "database/DatabaseIdentity.h"
#include "database/ReadRecord.h"
#include "database/RecordCellText.h"
#include "database/RecordDigest.h"
#include "database/TimeStamps.h"
#include "engine/RecordLayout.h"
#include "sync/FieldMerge.h"

namespace corvane {

namespace {

// The record's data on one side, exactly the version the analysis read.
std::optional<std::string> analysedVersion(
    RecordEngine& engine, EngineHandle handle, const std::string& key, std::uint64_t digest)
{
    std::optional<RecordData> data;
    if (!readRecordData(engine, handle, key, data) || !data || recordDigest(*data) != digest)
        return std::nullopt;
    return data;
}

} // namespace

std::optional<RecordMerge> SyncRun::mergeOf(const DetailsRow& row)
{
    if (row.dataSet < 1 || row.dataSet > DataSetTable::RowCount || !row.primaryKey || !row.secondaryKey)
        return std::nullopt;
    const auto index = static_cast<std::size_t>(row.dataSet);
    const std::optional<PairState>& state = pairStates_.at(index);
    if (!state || !recordStates_)
        return std::nullopt;
    const std::string stateKey = recordCellText(row, RecordSide::Primary);
    const StateEntry* entry = state->find(stateKey);
    if (!entry)
        return std::nullopt;
    // A side restored or replaced since the last sync may hold a version
    // older than the base rather than an edit of it: its version counts as
    // an edit only when stamped after the base. The other side's differences
    // are edits, whatever their stamps.
    const PairHistory history = pairHistories_.at(index);
    const auto editOfBase = [&](RecordSide side, const std::string& stamp) {
        if (carriesStateMark(history, side))
            return true;
        const std::optional<double> days = readStamp(stamp);
        return days && *days > entry->stamp;
    };
    if (!editOfBase(RecordSide::Primary, row.primaryStamp) || !editOfBase(RecordSide::Secondary, row.secondaryStamp))
        return std::nullopt;
    const DataSetRow& pair = table_.row(row.dataSet);
    RecordMerge merge;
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
    merge.stampField = layoutOf(static_cast<DataSetKind>(row.dataSet)).lastModifiedField;
    // Stamps compare as texts, as the analysis compares them.
    merge.preferred = row.secondaryStamp > row.primaryStamp ? RecordSide::Secondary : RecordSide::Primary;
    return merge;
}

void SyncRun::prepareMerges()
{
    corvane::prepareMerges(details_, counts_, [&](const DetailsRow& row) { return mergeOf(row); });
}

RecordComparison SyncRun::compareRecord(const DetailsRow& row, std::optional<RecordSide> only) const
{
    if (row.dataSet < 1 || row.dataSet > DataSetTable::RowCount)
        return {};
    if (row.merge >= 0 && static_cast<std::size_t>(row.merge) < details_.merges.size())
        return compareMerge(
            row.dataSet, details_.merges[static_cast<std::size_t>(row.merge)], row.direction == Direction::Merge);
    const DataSetRow& pair = table_.row(row.dataSet);
    const auto versionOf = [&](RecordSide side) {
        const std::optional<std::string>& key = row.key(side);
        if (only && side != *only)
            return std::string();
        std::optional<RecordData> data;
        if (key)
            readRecordData(
                engine_, side == RecordSide::Primary ? pair.PrimaryHandle : pair.SecondaryHandle, *key, data);
        return data.value_or(std::string());
    };
    return compareVersions(row.dataSet, versionOf(RecordSide::Primary), versionOf(RecordSide::Secondary));
}

} // namespace corvane
