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

// A version (stamp text, digest) is the one both sides held at the last
// sync. A digest of 0 is unknown: the stamp alone decides.
bool asAtLastSync(std::string_view stamp, std::uint64_t digest, const StateEntry& entry)
{
    const std::optional<double> days = stampDays(stamp);
    return days && *days == entry.stamp && (digest == 0 || digest == entry.digest);
}

bool unchangedSince(const SyncData& record, const StateEntry& entry)
{
    return asAtLastSync(record.LastMod, record.Digest, entry);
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

bool synchronisedBefore(const SyncData& record, const AnalysisRules& rules)
{
    return inTable(record) && rules.lastSyncDays[static_cast<std::size_t>(record.DataSetNumber)] != 0;
}

// The state's entry of a record both sides hold, where the pair has a state
// and the record was on both sides at its last sync.
const StateEntry* entryOf(const SyncData& p, const AnalysisRules& rules)
{
    const PairState* state = stateOf(p, rules);
    return state ? state->find(p.PrimaryKey) : nullptr;
}

bool edited(const SyncData& record, RecordSide side, const StateEntry& entry, const AnalysisRules& rules)
{
    return inTable(record)
        && editedSinceLastSync(
            record.DataSetNumber, cellOf(record).key, side, record.LastMod, record.Digest, entry, rules);
}

// Which sides of a record both hold changed it since the pair's last sync.
struct Edits {
    bool primary = false;
    bool secondary = false;
};

Edits editsOf(const SyncData& p, const SyncData& s, const StateEntry& entry, const AnalysisRules& rules)
{
    return Edits { edited(p, RecordSide::Primary, entry, rules), edited(s, RecordSide::Secondary, entry, rules) };
}

// A record whose two versions differ, where the state knows its version at
// the last sync: the one edit is copied over the side that holds none,
// whatever the stamps say, so an edit is never overwritten by a version that
// is not one. Where neither is an edit (a side restored from an older copy
// against one unchanged), the state's version is put back over the older
// one. nullopt where both are edits or neither side holds the state's
// version: the stamps decide, and both edits make a conflict.
std::optional<Direction> stateDirection(const SyncData& p, const SyncData& s, const StateEntry& entry, Edits edits)
{
    if (edits.primary != edits.secondary)
        return edits.primary ? Direction::ToSecondary : Direction::ToPrimary;
    if (edits.primary)
        return std::nullopt;
    const bool primaryUnchanged = unchangedSince(p, entry);
    if (primaryUnchanged == unchangedSince(s, entry))
        return std::nullopt;
    return primaryUnchanged ? Direction::ToSecondary : Direction::ToPrimary;
}

// Two versions with equal stamps and different contents: where the state
// shows only one of them is an edit (one that kept its stamp), it is copied
// over the other. Ignore, a conflict, when both or neither are edits, there
// is no state to tell, or the edit is a version the pair replaced before
// (an older copy come back).
Direction sameStampDirection(const SyncData& p, const SyncData& s, const AnalysisRules& rules)
{
    const StateEntry* entry = entryOf(p, rules);
    if (!entry)
        return Direction::Ignore;
    const Edits edits = editsOf(p, s, *entry, rules);
    if (edits.primary == edits.secondary)
        return Direction::Ignore;
    const SyncData& changed = edits.primary ? p : s;
    if (rules.replacedBefore && rules.replacedBefore(p.DataSetNumber, cellOf(changed).key, changed.Digest))
        return Direction::Ignore;
    return edits.primary ? Direction::ToSecondary : Direction::ToPrimary;
}

// Two records with different stamps: what the state shows (above), else
// the newer is copied. An edit may carry the earlier stamp (made on a
// computer whose clock is behind the one that stamped the synchronised
// version, or merged by it), and the side that did not change it holds
// nothing to copy. A conflict where both are edits of the state's version,
// or where the key was not on both sides at the last sync, so both versions
// are new. Each side is judged once: a restored side's judgement may ask
// the journal.
struct Decision {
    Direction direction;
    Conflict conflict;
};

Decision differingStamps(
    const SyncData& p, const SyncData& s, int order, const StateEntry* entry, const AnalysisRules& rules)
{
    const Direction newer = order < 0 ? Direction::ToPrimary : Direction::ToSecondary;
    if (!stateOf(p, rules))
        return { newer, Conflict::None };
    if (!entry)
        return { newer, p.Digest != s.Digest ? Conflict::BothChanged : Conflict::None };
    const Edits edits = editsOf(p, s, *entry, rules);
    return { stateDirection(p, s, *entry, edits).value_or(newer),
        edits.primary && edits.secondary ? Conflict::BothChanged : Conflict::None };
}

void addRow(DetailsGrid& details, const SyncData* p, Direction direction, const SyncData* s,
    Conflict conflict = Conflict::None, const StateEntry* entry = nullptr, bool synchronisedBefore = false)
{
    DetailsRow row;
    row.direction = direction;
    row.conflict = conflict;
    if (p && s && (entry || synchronisedBefore)) {
        // Without the state's version nothing tells an edit from an old copy.
        row.primaryChanged = !entry || !unchangedSince(*p, *entry);
        row.secondaryChanged = !entry || !unchangedSince(*s, *entry);
    }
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

bool editedSinceLastSync(int dataSet, const std::string& key, RecordSide side, std::string_view stamp,
    std::uint64_t digest, const StateEntry& entry, const AnalysisRules& rules)
{
    if (asAtLastSync(stamp, digest, entry) || dataSet < 1 || dataSet > 3)
        return false;
    const auto row = static_cast<std::size_t>(dataSet);
    if (rules.trusted[row] || rules.keptMark[row][side == RecordSide::Primary ? 0 : 1])
        return true;
    // A restored side's version: an edit only when stamped after the
    // state's, with other contents.
    const std::optional<double> days = stampDays(stamp);
    if (!days || *days <= entry.stamp || (digest != 0 && digest == entry.digest))
        return false;
    return !rules.replacedBefore || !rules.replacedBefore(dataSet, key, digest);
}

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
                addRow(details, &p, edit, s, edit == Direction::Ignore ? Conflict::SameStampContent : Conflict::None,
                    entryOf(p, rules), synchronisedBefore(p, rules));
            } else if (order == 0) {
                ++counts.IdenticalCount;
                addAgreed(findings, p);
            } else {
                const StateEntry* entry = entryOf(p, rules);
                const Decision decision = differingStamps(p, *s, order, entry, rules);
                addRow(details, &p, decision.direction, s, decision.conflict, entry, synchronisedBefore(p, rules));
                ++(decision.direction == Direction::ToPrimary ? counts.NewerInSecondaryCount
                                                              : counts.NewerInPrimaryCount);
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
