#include "app/RecordStateMessages.h"
#include "app/SyncRun.h"
#include "app/WizardMessages.h"
#include "base/RegularFile.h"
#include "base/UserInterface.h"
#include "database/DatabaseIdentity.h"
#include "database/PairLastSync.h"
#include "database/ReadRecord.h"
#include "database/RecordCellText.h"
#include "database/SyncMark.h"
#include "database/TimeStamps.h"
#include "engine/RecordEngine.h"
#include "settings/SettingsKeys.h"

#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>

namespace corvane {

namespace {

// The state file as messages name it: "<path> is a named pipe" where
// something else than a file is under its name.
QString describedStateFile()
{
    const QString file = recordStateFile();
    const std::optional<FileProblem> problem = regularFileProblem(file);
    return problem && problem->kind != FileProblem::Kind::Missing ? file + QLatin1Char(' ') + problem->what : file;
}

// The marks a pair's two databases carry now.
struct SideMarks {
    std::string primary;
    std::string secondary;
};

// Whether the state speaks of these two databases as they are now: each
// carries the mark the state recorded for its side at the last sync, or
// one this computer's journal shows a later, unfinished sync wrote.
PairHistory historyOf(const DataSetRow& row, const QString& section, const SideMarks& marks,
    const std::optional<PairState>& state, bool stateFileUsable, const std::function<RecoveryJournal*()>& journal)
{
    if (!synchronisedBefore(row))
        return PairHistory::NeverSynchronised;
    if (!state || !stateFileUsable)
        return PairHistory::NoState;
    if (state->primaryMark().empty() || state->secondaryMark().empty())
        return PairHistory::Unmarked;
    const auto kept = [&](const std::string& mark, const std::string& stateMark) {
        RecoveryJournal* opened = mark == stateMark ? nullptr : journal();
        return mark == stateMark || (opened && opened->markWrittenSince(section, mark, stateMark));
    };
    const bool primaryKept = kept(marks.primary, state->primaryMark());
    const bool secondaryKept = kept(marks.secondary, state->secondaryMark());
    if (primaryKept && secondaryKept)
        return PairHistory::Trusted;
    if (primaryKept)
        return PairHistory::SecondaryReplaced;
    return secondaryKept ? PairHistory::PrimaryReplaced : PairHistory::BothReplaced;
}

} // namespace

std::array<FileFingerprint, 2> SyncRun::sideFiles(int rowNumber) const
{
    const DataSetRow& row = table_.row(rowNumber);
    // A temporary copy is made afresh from its backup every run.
    return { fileFingerprint(primaryPath_ + row.PrimaryFile),
        row.SecondaryIsTemp ? FileFingerprint {} : fileFingerprint(secondaryPath_ + row.PrimaryFile) };
}

bool SyncRun::primaryCopiedFromElsewhere(const DataSetRow& row)
{
    // Where this computer kept no state, no last sync and no journal of the
    // pair, a mark in its primary was written by another computer's sync.
    // A state file that could not be read, or a journal that cannot be
    // opened, tells nothing: the pair is left as it is.
    if (choices_.dryRun || recordStates_->opened() == RecordStateStore::Opened::Replaced
        || recordStates_->opened() == RecordStateStore::Opened::Unavailable
        || !readSetting(settings_, SettingsKeys::LastSync(pairSection_)).isEmpty())
        return false;
    const std::string mark = readSyncMark(engine_, row.PrimaryHandle, pairSection_);
    if (mark.empty())
        return false;
    QString error;
    const std::unique_ptr<RecoveryJournal> journal = openPrunedJournal(settings_, ui_, error);
    return journal && !journal->runOfMark(pairSection_, mark, false);
}

void SyncRun::readLastSyncWithState(DataSetRow& row)
{
    if (pairSection_.isEmpty())
        return;
    if (!recordStates_)
        recordStates_ = std::make_unique<RecordStateStore>(recordStateFile());
    std::optional<PairState> state = recordStates_->load(pairSection_, true);
    // A copied folder would share its pair's marks in the secondary with the
    // computer it came from, each computer's sync making the other's look
    // replaced: it becomes a database of its own.
    if (!state && primaryCopiedFromElsewhere(row)) {
        const QString before = pairSection_.section(QLatin1Char('@'), 0, 0);
        const QString identity = giveNewIdentity(engine_, row.PrimaryHandle, row.TypeCode);
        const QString section = storedPairSection(engine_, row);
        if (!identity.isEmpty() && !section.isEmpty()) {
            ui_.showMessage(RecordStateMessages::copiedPrimary(row.Caption, before, identity));
            pairSection_ = section;
            state = recordStates_->load(pairSection_, true);
        }
    }
    row.LastSync = laterLastSync(readSetting(settings_, SettingsKeys::LastSync(pairSection_)),
        state ? QString::fromStdString(state->lastSync()) : QString());
}

void SyncRun::findUnchangedPairs()
{
    unchanged_ = {};
    filesBeforeScan_ = {};
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        if (!ticked(i))
            continue;
        const DataSetRow& row = table_.row(i);
        filesBeforeScan_.at(index) = sideFiles(i);
        const auto& files = filesBeforeScan_.at(index);
        if (!files[0].known || !files[1].known || !synchronisedBefore(row) || row.PrimaryCount != row.SecondaryCount)
            continue;
        const QString section = storedPairSection(engine_, row);
        if (section.isEmpty())
            continue;
        if (!recordStates_)
            recordStates_ = std::make_unique<RecordStateStore>(recordStateFile());
        const std::optional<PairState> state = recordStates_->load(section, true);
        // Any doubt (no state, a file or mark that differs, none recorded)
        // means reading both sides in full.
        unchanged_.at(index) = state && !state->primaryMark().empty() && !state->secondaryMark().empty()
            && files[0].text() == state->primaryFile() && files[1].text() == state->secondaryFile()
            && readSyncMark(engine_, row.PrimaryHandle, section) == state->primaryMark()
            && readSyncMark(engine_, row.SecondaryHandle, section) == state->secondaryMark();
    }
}

void SyncRun::loadRecordStates(AnalysisRules& rules)
{
    findings_ = AnalysisFindings {};
    directionsBeforeSync_.clear();
    pairHistories_ = {};
    marksAsInState_ = {};
    stateMarks_ = {};
    if (!recordStates_)
        recordStates_ = std::make_unique<RecordStateStore>(recordStateFile());
    const bool usable = recordStates_->opened() != RecordStateStore::Opened::Unavailable;
    // The journal is opened when first needed, and kept for the analysis.
    analysisJournal_.reset();
    analysisJournalTried_ = false;
    const std::function<RecoveryJournal*()> journal = [this] { return journalForAnalysis(); };
    std::array<QString, DataSetTable::RowCount + 1> sections;
    bool needed = false;
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        auto& state = pairStates_.at(index);
        state.reset();
        if (!ticked(i) || leftOut_.at(index))
            continue;
        const DataSetRow& row = table_.row(i);
        needed = needed || synchronisedBefore(row);
        const QString section = storedPairSection(engine_, row);
        sections.at(index) = section;
        if (!section.isEmpty())
            state = recordStates_->load(section, unchanged_.at(index)); // an unchanged_ pair has no records to match
        if (state) {
            rules.states.at(index) = &*state;
            stateMarks_.at(index) = { state->primaryMark(), state->secondaryMark() };
        }
        const SideMarks marks = section.isEmpty() ? SideMarks {}
                                                  : SideMarks { readSyncMark(engine_, row.PrimaryHandle, section),
                                                        readSyncMark(engine_, row.SecondaryHandle, section) };
        pairHistories_.at(index) = historyOf(row, section, marks, state, usable, journal);
        marksAsInState_.at(index) = state && !section.isEmpty() && marks.primary == state->primaryMark()
            && marks.secondary == state->secondaryMark();
        rules.trusted.at(index) = pairHistories_.at(index) == PairHistory::Trusted;
        rules.keptMark.at(index) = { carriesStateMark(pairHistories_.at(index), RecordSide::Primary),
            carriesStateMark(pairHistories_.at(index), RecordSide::Secondary) };
    }
    // Asked only of the rare record whose two versions share a stamp.
    rules.replacedBefore = [journal, sections](int row, const std::string& key, std::uint64_t digest) {
        RecoveryJournal* opened = journal();
        const QString& section = sections.at(static_cast<std::size_t>(row));
        return opened && !section.isEmpty() && opened->replacedBefore(section, row, key, digest);
    };

    // Trouble with the file matters only where a pair was synchronised before
    // (a first run has no state to miss), and is told once.
    if (!needed || recordStateNoticeShown_)
        return;
    switch (recordStates_->opened()) {
    case RecordStateStore::Opened::Existing:
        return;
    case RecordStateStore::Opened::Created:
        ui_.showMessage(RecordStateMessages::missing(recordStateFile()));
        break;
    case RecordStateStore::Opened::Replaced:
        ui_.showMessage(RecordStateMessages::damaged(recordStates_->setAsidePath()));
        break;
    case RecordStateStore::Opened::Unavailable:
        ui_.showMessage(RecordStateMessages::unavailable(describedStateFile()));
        break;
    }
    recordStateNoticeShown_ = true;
}

RecoveryJournal* SyncRun::journalForAnalysis()
{
    if (!analysisJournalTried_) {
        analysisJournalTried_ = true;
        QString error;
        analysisJournal_ = openPrunedJournal(settings_, ui_, error);
    }
    return analysisJournal_.get();
}

void SyncRun::tellUntrustedHistories()
{
    // With Smart Delete off nothing is deleted anyway.
    if (!smartDeleteChecked_)
        return;
    QStringList lines;
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const PairHistory history = pairHistories_.at(index);
        const std::int64_t kept = findings_.notDeleted.at(index);
        const bool replaced = history == PairHistory::PrimaryReplaced || history == PairHistory::SecondaryReplaced
            || history == PairHistory::BothReplaced;
        if (history == PairHistory::Trusted || history == PairHistory::NeverSynchronised || (kept == 0 && !replaced))
            continue;
        lines << RecordStateMessages::untrusted(table_.row(i).Caption, history) + QLatin1Char(' ')
                + RecordStateMessages::keptInstead(kept);
    }
    if (!lines.isEmpty())
        ui_.showMessage(lines.join(QLatin1Char('\n')));
}

void SyncRun::noteDirectionsBeforeSync()
{
    // A row applied by an earlier Synchronize (after Back) keeps the
    // direction it was copied in.
    directionsBeforeSync_.resize(details_.rows.size(), Direction::Ignore);
    for (std::size_t r = 0; r < details_.rows.size(); ++r)
        if (details_.rows[r].direction != Direction::Applied)
            directionsBeforeSync_[r] = details_.rows[r].direction;
}

std::array<PairMark, DataSetTable::RowCount + 1> SyncRun::newSyncMarks()
{
    std::array<PairMark, DataSetTable::RowCount + 1> marks;
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        if (!readInFull(i))
            continue;
        const QString section = storedPairSection(engine_, table_.row(i));
        if (section.isEmpty())
            continue;
        // Records a restored side hands over bring back what other
        // computers' syncs may have deleted since: their pairs must not
        // take the receiving side for the copy they saw.
        const PairHistory history = pairHistories_.at(static_cast<std::size_t>(i));
        const bool primaryRestored = history == PairHistory::PrimaryReplaced || history == PairHistory::BothReplaced;
        const bool secondaryRestored
            = history == PairHistory::SecondaryReplaced || history == PairHistory::BothReplaced;
        marks.at(static_cast<std::size_t>(i)) = PairMark { syncMarkEntry(section), newSyncMark(), secondaryRestored,
            primaryRestored, history == PairHistory::Trusted };
    }
    return marks;
}

RecordReader SyncRun::primaryReader(int row) const
{
    // Both sides hold the state's records equal: the primary is read, being
    // a live file on this computer (the secondary may be a remote copy).
    return [this, row](const std::string& stateKey) -> std::optional<std::string> {
        const std::optional<RecordCell> cell = readRecordCell(stateKey);
        std::optional<RecordData> data;
        if (!cell || cell->dataSet != row || !readRecordData(engine_, table_.row(row).PrimaryHandle, cell->key, data))
            return std::nullopt;
        return data;
    };
}

std::vector<StateEntry> SyncRun::entriesOnBothSides(int rowNumber) const
{
    // The records that were equal (copied: the findings are kept for a
    // Synchronize again after Back), and the rows applied: a row shows "="
    // only when its copy was written and committed. Deleted, ignored and
    // failed rows are not on both sides.
    std::vector<StateEntry> entries = findings_.agreed.at(static_cast<std::size_t>(rowNumber));
    for (std::size_t r = 0; r < details_.rows.size() && r < directionsBeforeSync_.size(); ++r) {
        const DetailsRow& row = details_.rows[r];
        if (row.direction != Direction::Applied || row.dataSet != rowNumber)
            continue;
        if (directionsBeforeSync_[r] == Direction::Merge) {
            const RecordMerge& merge = details_.merges.at(static_cast<std::size_t>(row.merge));
            const std::optional<double> days = stampDays(merge.writtenStamp);
            if (days)
                entries.push_back(StateEntry { recordCellText(row, RecordSide::Primary), *days, merge.writtenDigest });
            continue;
        }
        const bool fromPrimary = directionsBeforeSync_[r] == Direction::ToSecondary;
        if (!fromPrimary && directionsBeforeSync_[r] != Direction::ToPrimary)
            continue;
        const RecordSide from = fromPrimary ? RecordSide::Primary : RecordSide::Secondary;
        const std::string& stamp = fromPrimary ? row.primaryStamp : row.secondaryStamp;
        const std::optional<double> days = stampDays(stamp);
        if (days && row.key(from))
            entries.push_back(
                StateEntry { recordCellText(row, from), *days, fromPrimary ? row.primaryDigest : row.secondaryDigest });
    }
    return entries;
}

void SyncRun::noteRecordState(int rowNumber, const std::string& mark)
{
    const DataSetRow& dataSet = table_.row(rowNumber);
    const QString section = storedPairSection(engine_, dataSet);
    if (section.isEmpty() || mark.empty()) {
        ui_.showMessage(RecordStateMessages::notSaved(dataSet.Caption, describedStateFile()));
        return;
    }
    const auto index = static_cast<std::size_t>(rowNumber);
    std::vector<StateEntry> entries = entriesOnBothSides(rowNumber);
    // The files as this sync's commit left them, where nothing else wrote
    // them since they were read, and the sync left no record differing: a
    // row left as "Ignore" must be found again by the next analysis, not
    // passed over with files that look as the sync left them.
    const bool leftDiffering = std::any_of(details_.rows.begin(), details_.rows.end(),
        [rowNumber](const DetailsRow& row) { return row.dataSet == rowNumber && row.direction == Direction::Ignore; });
    const auto& before = filesBeforeScan_.at(index);
    const std::array<FileFingerprint, 2> after = sideFiles(rowNumber);
    const auto fileAfter = [&](std::size_t side) {
        return !leftDiffering && oneCommitLater(before.at(side), after.at(side)) ? after.at(side).text()
                                                                                 : std::string();
    };
    statesToSave_.push_back(PairStateSave { section, std::move(entries), mark, mark, fileAfter(0), fileAfter(1),
        primaryReader(rowNumber), analysisMoment_ });
    statesToSaveRows_.push_back(rowNumber);
}

void SyncRun::noteUnfinishedRecordState(int rowNumber, const std::string& mark, const std::array<bool, 2>& marked)
{
    // The pair is not synchronised: its marks, its files and its last sync
    // stay as the state has them, and so do the records this sync did not
    // settle. But a copy that did reach the other side is what both sides
    // hold from now on, and so the version a later edit of either is
    // compared with: left at the version before the copy, the copy would
    // count as a change on the side it reached, and an edit of the same
    // field on the other side as a conflict with it. Only a trusted state
    // is amended; a missing one stays missing, an untrusted one untrusted.
    // Read again: the analysis let the records go. A state saved since by
    // another run is left alone.
    // The amended records are true only of the copies this sync wrote, so a
    // side that took its mark is known by that mark from now on: a copy of
    // it restored from before this sync carries the state's old mark, and
    // must not pass for one that holds them.
    const auto index = static_cast<std::size_t>(rowNumber);
    const QString section = storedPairSection(engine_, table_.row(rowNumber));
    if (section.isEmpty() || pairHistories_.at(index) != PairHistory::Trusted || !recordStates_)
        return;
    const std::optional<PairState> state = recordStates_->load(section);
    if (!state || state->primaryMark() != stateMarks_.at(index)[0]
        || state->secondaryMark() != stateMarks_.at(index)[1])
        return;
    std::vector<StateEntry> entries = entriesOnBothSides(rowNumber);
    std::set<std::string> settled;
    for (const StateEntry& entry : entries)
        settled.insert(entry.key);
    // A record this sync deleted is on neither side now.
    for (std::size_t r = 0; r < details_.rows.size() && r < directionsBeforeSync_.size(); ++r) {
        const DetailsRow& row = details_.rows[r];
        if (row.direction == Direction::Applied && row.dataSet == rowNumber
            && directionsBeforeSync_[r] == Direction::Delete)
            settled.insert(recordCellText(row, row.primaryKey ? RecordSide::Primary : RecordSide::Secondary));
    }
    std::vector<StateEntry> unsettled;
    for (const StateEntry& entry : state->entries())
        if (settled.count(entry.key) == 0)
            unsettled.push_back(entry);
    entries.insert(entries.end(), unsettled.begin(), unsettled.end());
    unfinishedStatesToSave_.push_back(
        PairStateSave { section, std::move(entries), marked[0] ? mark : state->primaryMark(),
            marked[1] ? mark : state->secondaryMark(), {}, {}, primaryReader(rowNumber) });
}

void SyncRun::noteIdenticalStates()
{
    struct Noted {
        int row;
        PairStateSave state;
        bool adopting; // the state takes marks it did not hold
    };
    std::vector<Noted> noted;
    std::vector<std::pair<QString, std::string>> adopted;
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        if (!readInFull(i))
            continue;
        const DataSetRow& row = table_.row(i);
        const QString section = storedPairSection(engine_, row);
        if (section.isEmpty())
            continue;
        // Both sides hold exactly these records: the state is true of them
        // as they are, whichever marks they carry; and of the files as they
        // were read, where nothing wrote them during the reading.
        const auto& before = filesBeforeScan_.at(index);
        const std::array<FileFingerprint, 2> after = sideFiles(i);
        PairStateSave state { section, findings_.agreed.at(index), readSyncMark(engine_, row.PrimaryHandle, section),
            readSyncMark(engine_, row.SecondaryHandle, section),
            sameFile(before[0], after[0]) ? after[0].text() : std::string(),
            sameFile(before[1], after[1]) ? after[1].text() : std::string(), primaryReader(i), analysisMoment_ };
        // Marks the state did not hold (a side restored, another computer's
        // undo, no state) become the pair's own now. The journal notes when,
        // or a copy restored later from a sync between their writing and now
        // would pass for one made after this state.
        const bool adopting = !marksAsInState_.at(index);
        if (adopting) {
            adopted.emplace_back(section, state.primaryMark);
            adopted.emplace_back(section, state.secondaryMark);
        }
        noted.push_back(Noted { i, std::move(state), adopting });
    }
    RecoveryJournal* journal = adopted.empty() ? nullptr : journalForAnalysis();
    const bool adoptedNoted = adopted.empty() || (journal && journal->adoptMarks(adopted));
    analysisJournal_.reset(); // the analysis is over
    analysisJournalTried_ = false;
    for (Noted& pair : noted) {
        if (pair.adopting && !adoptedNoted) {
            ui_.showMessage(RecordStateMessages::notSaved(table_.row(pair.row).Caption, recordStateFile()));
            continue;
        }
        statesToSave_.push_back(std::move(pair.state));
        statesToSaveRows_.push_back(pair.row);
    }
}

bool SyncRun::identicalPairsWithoutMarks() const
{
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        if (!readInFull(i))
            continue;
        const DataSetRow& row = table_.row(i);
        const QString section = storedPairSection(engine_, row);
        if (!section.isEmpty()
            && (readSyncMark(engine_, row.PrimaryHandle, section).empty()
                || readSyncMark(engine_, row.SecondaryHandle, section).empty()))
            return true;
    }
    return false;
}

bool SyncRun::markIdenticalPairs()
{
    // A sync with nothing to copy: it writes the marks, journalled, the
    // state and the last sync, and puts a backup copy back.
    return synchronize().status == SynchronizeOutcome::Status::Synchronized;
}

bool SyncRun::saveIdenticalStates()
{
    noteIdenticalStates();
    const std::array<bool, DataSetTable::RowCount + 1> saved = saveRecordStates();
    bool all = true;
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        if (!readInFull(i))
            continue;
        all = saved.at(index) && recordLastSync(i) && all;
    }
    return all;
}

bool SyncRun::recordLastSync(int rowNumber)
{
    const DataSetRow& row = table_.row(rowNumber);
    if (writeSettingUnflushed(settings_, SettingsKeys::LastSync(storedPairSection(engine_, row)),
            QString::fromStdString(analysisMoment_)))
        return true;
    ui_.showMessage(WizardMessages::lastSyncNotSaved(row.Caption, settings_.takeProblems().join(QLatin1Char('\n'))));
    return false;
}

std::array<bool, DataSetTable::RowCount + 1> SyncRun::saveRecordStates()
{
    std::vector<PairStateSave> pairs = std::move(statesToSave_);
    const std::vector<int> rows = std::move(statesToSaveRows_);
    statesToSave_.clear();
    statesToSaveRows_.clear();
    // An unfinished pair's amended state rides on the same commit; where it
    // cannot be saved, the state as it was still holds what it held.
    pairs.insert(pairs.end(), std::make_move_iterator(unfinishedStatesToSave_.begin()),
        std::make_move_iterator(unfinishedStatesToSave_.end()));
    unfinishedStatesToSave_.clear();
    std::array<bool, DataSetTable::RowCount + 1> saved {};
    if (pairs.empty())
        return saved;
    // One transaction, so one flush to the disk, however many pairs.
    if (recordStates_ && recordStates_->saveAll(std::move(pairs))) {
        for (const int row : rows)
            saved.at(static_cast<std::size_t>(row)) = true;
        return saved;
    }
    const QString why = recordStates_ ? recordStates_->problem() : QString();
    for (const int row : rows)
        ui_.showMessage(RecordStateMessages::notSaved(table_.row(row).Caption, describedStateFile(), why));
    return saved;
}

} // namespace corvane
