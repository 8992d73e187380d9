#include "sync/Analysis.h"

#include "base/UserInterface.h"
#include "database/RecordCellText.h"
#include "database/TimeStamps.h"

#include <QLocale>

#include <string>
#include <string_view>

namespace corvane {

namespace {

bool inTable(const SyncData& record)
{
    return record.DataSetNumber >= 1 && record.DataSetNumber <= 3;
}

// The data set and key of a scanned record, as its name ("A1234") holds them.
RecordCell cellOf(const SyncData& record)
{
    return readRecordCell(record.PrimaryKey).value_or(RecordCell { record.DataSetNumber, record.PrimaryKey });
}

const PairState* stateOf(const SyncData& record, const AnalysisRules& rules)
{
    return inTable(record) ? rules.states[static_cast<std::size_t>(record.DataSetNumber)] : nullptr;
}

// The record is as both sides held it at the last sync.
bool unchangedSince(const SyncData& record, const StateEntry& entry)
{
    const std::optional<double> stamp = stampDays(record.LastMod);
    return stamp && *stamp == entry.stamp && (record.Digest == 0 || record.Digest == entry.digest);
}

// The pair's state, where it tells the truth about both sides now.
const PairState* trustedStateOf(const SyncData& record, const AnalysisRules& rules)
{
    const PairState* state = stateOf(record, rules);
    return state && rules.trusted[static_cast<std::size_t>(record.DataSetNumber)] ? state : nullptr;
}

// Whether the pair's history says a one-sided record was deleted on the
// other side since the last sync: its state, or without one, the record's
// stamp against the last sync. An unreadable stamp always means "copy".
bool historySaysDeleted(const SyncData& record, const AnalysisRules& rules, const QLocale& locale)
{
    if (const PairState* state = stateOf(record, rules)) {
        const StateEntry* entry = state->find(record.PrimaryKey);
        return entry && unchangedSince(record, *entry);
    }
    const double lastSync = rules.lastSyncDays[static_cast<std::size_t>(record.DataSetNumber)];
    const std::optional<double> stamp = readStamp(record.LastMod, locale);
    return stamp && lastSync > *stamp;
}

// Whether a one-sided record is deleted. Only a trusted state deletes; where
// the history says deleted but cannot be trusted, the record is copied and
// counted, so the person learns what was kept.
bool deletedOnOtherSide(
    const SyncData& record, const AnalysisRules& rules, const QLocale& locale, AnalysisFindings* findings)
{
    if (!rules.smartDelete || !inTable(record) || !historySaysDeleted(record, rules, locale))
        return false;
    if (trustedStateOf(record, rules))
        return true;
    if (findings)
        ++findings->notDeleted[static_cast<std::size_t>(record.DataSetNumber)];
    return false;
}

// Two versions with equal stamps and different contents: the side that
// still holds the trusted state's version was not edited, so the other
// side's edit (one that kept its stamp) is copied over it. Ignore when
// both differ from the state, nothing can be trusted, or the other side's
// version is one the pair replaced before (an older copy come back): a
// conflict.
Direction sameStampDirection(const SyncData& p, const SyncData& s, const AnalysisRules& rules)
{
    const PairState* state = trustedStateOf(p, rules);
    const StateEntry* entry = state ? state->find(p.PrimaryKey) : nullptr;
    if (!entry || (p.Digest == entry->digest) == (s.Digest == entry->digest))
        return Direction::Ignore;
    const SyncData& edited = p.Digest == entry->digest ? s : p;
    if (rules.replacedBefore && rules.replacedBefore(p.DataSetNumber, cellOf(edited).key, edited.Digest))
        return Direction::Ignore;
    return &edited == &s ? Direction::ToPrimary : Direction::ToSecondary;
}

// Two records with different stamps: the newer is copied, unless the
// trusted state shows that only the other one changed since the last sync.
// An edit may carry the earlier stamp (made on a computer whose clock is
// behind the one that stamped the synchronised version, or merged by it),
// and the side that did not change holds nothing to copy.
Direction differingStampsDirection(const SyncData& p, const SyncData& s, int order, const AnalysisRules& rules)
{
    const Direction newer = order < 0 ? Direction::ToPrimary : Direction::ToSecondary;
    const PairState* state = trustedStateOf(p, rules);
    const StateEntry* entry = state ? state->find(p.PrimaryKey) : nullptr;
    if (!entry)
        return newer;
    const bool primaryUnchanged = unchangedSince(p, *entry);
    if (primaryUnchanged == unchangedSince(s, *entry))
        return newer;
    return primaryUnchanged ? Direction::ToPrimary : Direction::ToSecondary;
}

// Two records with different stamps: a conflict when the pair has a state
// and neither side is as it was at the last sync (or the key was not on both
// sides then, so both versions are new).
Conflict conflictOf(const SyncData& p, const SyncData& s, const AnalysisRules& rules)
{
    const PairState* state = stateOf(p, rules);
    if (!state)
        return Conflict::None;
    const StateEntry* entry = state->find(p.PrimaryKey);
    if (!entry)
        return p.Digest != s.Digest ? Conflict::BothChanged : Conflict::None;
    return !unchangedSince(p, *entry) && !unchangedSince(s, *entry) ? Conflict::BothChanged : Conflict::None;
}

void addRow(
    DetailsGrid& details, const SyncData* p, Direction direction, const SyncData* s, Conflict conflict = Conflict::None)
{
    DetailsRow row;
    row.direction = direction;
    row.conflict = conflict;
    // Both sides' records, where there are two, share their name.
    if (p) {
        RecordCell cell = cellOf(*p);
        row.dataSet = cell.dataSet;
        row.primaryKey = std::move(cell.key);
        row.primaryStamp = p->LastMod;
        row.primaryDigest = p->Digest;
    }
    if (s) {
        RecordCell cell = cellOf(*s);
        row.dataSet = cell.dataSet;
        row.secondaryKey = std::move(cell.key);
        row.secondaryStamp = s->LastMod;
        row.secondaryDigest = s->Digest;
    }
    details.rows.push_back(std::move(row));
}

void addAgreed(AnalysisFindings* findings, const SyncData& record)
{
    if (!findings || !inTable(record))
        return;
    // A stamp that reads as no number is left out: the record then counts as
    // new at the next analysis, and is copied rather than deleted.
    const std::optional<double> stamp = stampDays(record.LastMod);
    if (stamp)
        findings->agreed[static_cast<std::size_t>(record.DataSetNumber)].push_back(
            StateEntry { record.PrimaryKey, *stamp, record.Digest });
}

} // namespace

void analyzeRecords(RecordCollection& primaryRecords, RecordCollection& secondaryRecords, const AnalysisRules& rules,
    DetailsGrid& details, AnalysisCounts& counts, UserInterface& ui, AnalysisFindings* findings)
{
    const QLocale locale = userLocale();

    ui.showProgress(0, 1, QString());
    const auto primaryTotal = static_cast<std::int64_t>(primaryRecords.count());
    const QString matchingCaption = QStringLiteral("Determining Updated and New Records...");
    std::int64_t examined = 0;
    primaryRecords.forEach([&](const SyncData& p) {
        const SyncData* s = secondaryRecords.find(p.PrimaryKey);
        if (!s) {
            if (deletedOnOtherSide(p, rules, locale, findings)) {
                addRow(details, &p, Direction::Delete, nullptr);
                ++counts.DeleteFromPrimaryCount;
            } else {
                addRow(details, &p, Direction::ToSecondary, nullptr);
                ++counts.NewInPrimaryCount;
            }
        } else {
            // Stamps compare as texts, character code by character code.
            const int order = std::string_view(p.LastMod).compare(s->LastMod);
            if (order == 0 && p.Digest != s->Digest && p.Digest != 0 && s->Digest != 0) {
                const Direction edit = sameStampDirection(p, *s, rules);
                if (edit == Direction::ToSecondary)
                    ++counts.NewerInPrimaryCount;
                else if (edit == Direction::ToPrimary)
                    ++counts.NewerInSecondaryCount;
                else
                    ++counts.IdenticalCount;
                addRow(details, &p, edit, s, edit == Direction::Ignore ? Conflict::SameStampContent : Conflict::None);
            } else if (order == 0) {
                ++counts.IdenticalCount;
                addAgreed(findings, p);
            } else {
                const Direction direction = differingStampsDirection(p, *s, order, rules);
                addRow(details, &p, direction, s, conflictOf(p, *s, rules));
                ++(direction == Direction::ToPrimary ? counts.NewerInSecondaryCount : counts.NewerInPrimaryCount);
            }
            secondaryRecords.remove(p.PrimaryKey);
        }
        primaryRecords.remove(p.PrimaryKey);
        ui.showProgress(++examined, primaryTotal, matchingCaption);
    });

    const auto secondaryTotal = static_cast<std::int64_t>(secondaryRecords.count());
    ui.showProgress(0, 1, QString());
    const QString secondaryCaption = QStringLiteral("Preparing Sync Recommendations...");
    examined = 0;
    secondaryRecords.forEach([&](const SyncData& s) {
        if (deletedOnOtherSide(s, rules, locale, findings)) {
            addRow(details, nullptr, Direction::Delete, &s);
            ++counts.DeleteFromSecondaryCount;
        } else {
            addRow(details, nullptr, Direction::ToPrimary, &s);
            ++counts.NewInSecondaryCount;
        }
        secondaryRecords.remove(s.PrimaryKey);
        ui.showProgress(++examined, secondaryTotal, secondaryCaption);
    });
    ui.showProgress(0, 1, QString());
}

void removeDataSet(RecordCollection& records, int row)
{
    records.forEach([&](const SyncData& record) {
        if (record.DataSetNumber == row)
            records.remove(record.PrimaryKey);
    });
}

} // namespace corvane
