#pragma once

// One run of the wizard, from Next to Back, Finish or the next Next.

#include "app/PairHistory.h"
#include "app/RecordComparison.h"
#include "app/Wizard.h"
#include "database/FileFingerprint.h"
#include "database/PasswordCheck.h"
#include "database/RecordCollection.h"
#include "secondary/FtpSecondary.h"
#include "sync/Analysis.h"
#include "sync/ApplySync.h"
#include "sync/RecordState.h"
#include "sync/RecoveryJournal.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// The program's services a run works through; they outlive it.
struct RunServices {
    RecordEngine& engine;
    SettingsStore& settings;
    PasswordVault& vault;
    UserInterface& ui;
};

// The selection page's choices as a run reads and changes them: it greys a
// data set it leaves out and turns Smart Delete off where nothing can tell a
// deletion from a new record, and the page shows what the run left.
struct RunSelection {
    std::array<CheckState, DataSetTable::RowCount> checks { CheckState::Ticked, CheckState::Ticked,
        CheckState::Ticked };
    bool smartDeleteChecked = false;
    bool smartDeleteEnabled = false;
    PasswordState passwords; // a database password given once is not asked for again
};

// What a run is started with; fixed for the run.
struct RunChoices {
    QString sourceText; // the locations as typed, an FTP address with its password
    QString destText;
    QString trustedCertificate; // FTPS: the one certificate trusted by its fingerprint
    QString tempPath; // the program's temporary folder, where backup copies are made
    QString syncFileTitle; // the job's name in the journal ("" without a .sync file)
    bool dryRun = false; // nothing is written into the databases
    bool forceDelete = false; // no question before cutting a data set down
    bool unattended = false; // nobody at the screen: a question that needs a person stops the run
};

// A run owns everything between opening the pairs and closing them: the
// open databases, the temporary copies made from backups, the remote
// connection, the analysis and its grids, the pairs' record states and
// what Synchronize journals and saves. Destroying it closes every database,
// deletes the copies and ends the connection, whichever way the run ended.
//
// The steps follow one another: open (Next), analyze (again after a
// cancelled question), synchronize. Messages and questions go through the
// services' UserInterface.
class SyncRun {
public:
    SyncRun(const RunServices& services, RunSelection& selection, RunChoices choices);
    ~SyncRun();
    SyncRun(const SyncRun&) = delete;
    SyncRun& operator=(const SyncRun&) = delete;

    NextOutcome open();
    AnalyzeOutcome analyze();
    SynchronizeOutcome synchronize();
    // Closes every database, deletes the temporary copies and ends the
    // connection now; what the run found stays readable.
    void close();
    // The secondary location or its certificate changed: the connection was to the other one.
    void closeConnection();

    // Whether the last synchronize() got past its checks and the journal
    // and began changing the databases (a dry run never does).
    bool startedChanges() const { return startedChanges_; }
    const DataSetTable& table() const { return table_; }
    const QString& primaryPath() const { return primaryPath_; }
    const QString& secondaryPath() const { return secondaryPath_; }
    const QString& pairSection() const { return pairSection_; }
    const SummaryGrid& summary() const { return summary_; }
    SummaryGrid& summary() { return summary_; }
    const DetailsGrid& details() const { return details_; }
    DetailsGrid& details() { return details_; }
    // The ticked data sets that open and analyze left out, and why.
    const std::vector<LeftOutDataSet>& leftOutDataSets() const { return leftOutSets_; }
    // A data set was left out of the analysis, or an identical analysis
    // could not save a pair's state.
    bool analysisIncomplete() const;
    // The pair's two files are exactly as its last complete sync left them.
    bool pairUnchanged(int row) const;
    // The record of a Details row field by field (RecordComparison.h): the
    // versions the analysis merges where it merges, both sides as they are
    // now otherwise.
    // With only, the other side's record is not read (shown as none) where
    // the row does not merge.
    RecordComparison compareRecord(const DetailsRow& row, std::optional<RecordSide> only = std::nullopt) const;

private:
    NextOutcome cancelOpening(const std::vector<int>& greyed);
    bool ticked(int row) const { return checks_.at(static_cast<std::size_t>(row - 1)) == CheckState::Ticked; }
    // The data set takes part and its pair's records were read: ticked, not
    // left out, not passed over as unchanged since its last sync.
    bool readInFull(int row) const
    {
        const auto index = static_cast<std::size_t>(row);
        return ticked(row) && !leftOut_.at(index) && !unchanged_.at(index);
    }
    void setCheck(int row, CheckState state) { checks_.at(static_cast<std::size_t>(row - 1)) = state; }
    void addLeftOut(int row, LeftOutReason reason, const QString& detail);

    // The secondary side of a data set kept as a backup file (SyncRunSecondary.cpp).
    bool needsPreparedCopy(const DataSetRow& row) const;
    // False when the copy could not be made (its messages were shown); the
    // data set is then left out.
    bool prepareBackupSecondary(int row);
    // problem: why it could not be, where known.
    bool writeBackSecondary(const DataSetRow& row, QString& problem);
    void removeTemporaryCopies();

    // Names each database that took none of its changes, and why.
    void tellBatchFailures(const ApplyOutcome& outcome);
    // False when the run would cut a data set's side down and nobody said to
    // go on; the message or question named the counts.
    bool confirmMassDeletions();
    QString journalJobName() const;
    JournalTarget journalTarget(RecoveryJournal& journal, std::int64_t run);
    // The pair's state for a record a copy or merge overwrites, for the
    // journal (JournalTarget::stateBefore); nullopt where the pair's history
    // was not trusted or the record not in its state.
    std::optional<StateBefore> stateBefore(int dataSet, const std::string& key, std::uint64_t overwritten);
    // Keeps, before the analysis lets the pairs' states go, the entries of
    // the Details records found on both sides, for stateBefore.
    void keepStatesOfRecordsOnBothSides();

    // The record state (SyncRunRecordState.cpp): which records both sides of
    // each pair held at its last complete sync, read for analyze and saved
    // after synchronize (or an identical analysis).
    std::array<FileFingerprint, 2> sideFiles(int row) const;
    // Sets the just opened pair's LastSync (section pairSection_) from the
    // settings and the moment its state was saved with (laterLastSync).
    void readLastSyncWithState(DataSetRow& row);
    // Whether the just opened pair's primary carries its mark though this
    // computer never synchronised the pair: a folder copied from another.
    bool primaryCopiedFromElsewhere(const DataSetRow& row);
    // Notes filesBeforeScan_ and finds the unchanged pairs (before the scans).
    void findUnchangedPairs();
    // Fills rules.states and rules.trusted for the ticked pairs.
    void loadRecordStates(AnalysisRules& rules);
    // The journal, opened when first asked for; null when it cannot be.
    RecoveryJournal* journalForAnalysis();
    // Where a record changed on both sides has its base version in the
    // state, and each side's version is an edit of it: the row's merge, with
    // the versions the analysis read (SyncRunMerge.cpp).
    std::optional<RecordMerge> mergeOf(const DetailsRow& row, const AnalysisRules& rules);
    // Compares each conflicting row's record with its base field by field:
    // edits of different fields merge, edits of one side only are copied,
    // and only a field changed differently on both sides stays a conflict.
    void prepareMerges(const AnalysisRules& rules);
    // Tells which pairs' histories could not be trusted, and what was copied
    // instead of deleted (after the analysis).
    void tellUntrustedHistories();
    void noteDirectionsBeforeSync();
    // The versions changed since the pair's last sync that the applied rows
    // overwrote (SynchronizeOutcome::changesOverwritten).
    std::int64_t changesOverwritten() const;
    // The sync marks to write into the pairs that take part.
    std::array<PairMark, DataSetTable::RowCount + 1> newSyncMarks();
    // Reads a record of row's pair from its primary by its state key, for
    // the base versions the state keeps.
    RecordReader primaryReader(int row) const;
    // The records this sync left on both sides of row's pair, equal: those
    // that were, and the copies and merges it applied.
    std::vector<StateEntry> entriesOnBothSides(int row) const;
    // Notes the state of row's pair to save: what this sync left on both
    // sides, and the mark both now carry.
    void noteRecordState(int row, const std::string& mark);
    // Notes, for a trusted pair whose sync did not finish, the records it
    // did leave equal on both sides, the rest of its state as it was, and
    // mark for each side that took it (marked: primary, secondary).
    void noteUnfinishedRecordState(int row, const std::string& mark, const std::array<bool, 2>& marked);
    // Notes every pair's state after an analysis that found both sides
    // identical, with the marks the sides carry. A pair whose state cannot
    // take them (the journal could not note them) is not noted, and told.
    void noteIdenticalStates();
    // Whether a pair an identical analysis found has a side that carries no
    // mark of it.
    bool identicalPairsWithoutMarks() const;
    // Marks both sides of every pair an identical analysis found, and
    // records their states and last sync, as a sync that copies nothing;
    // false where that did not finish (told).
    bool markIdenticalPairs();
    // Saves every pair's state after an identical analysis, with the marks
    // the sides carry, and its last sync; false where one was not (told).
    bool saveIdenticalStates();
    // Writes the pair's last sync into the settings: the analysis's moment.
    bool recordLastSync(int row);
    // Saves the noted states of every pair in one transaction, after the
    // databases' batches committed; says which could not be saved and
    // answers the rows whose state was saved.
    std::array<bool, DataSetTable::RowCount + 1> saveRecordStates();

    RecordEngine& engine_;
    SettingsStore& settings_;
    PasswordVault& vault_;
    UserInterface& ui_;
    std::array<CheckState, DataSetTable::RowCount>& checks_;
    bool& smartDeleteChecked_;
    bool& smartDeleteEnabled_;
    PasswordState& passwords_;
    const RunChoices choices_;

    DataSetTable table_;
    QString primaryPath_;
    QString secondaryPath_;
    QString pairSection_;
    // A remote secondary's connection, shared by the steps of the run.
    FtpConnection ftpConnection_;
    bool closed_ = false;
    bool startedChanges_ = false;

    // The analysis and the sync.
    SummaryGrid summary_;
    DetailsGrid details_;
    RecordCollection primaryRecords_;
    RecordCollection secondaryRecords_;
    AnalysisCounts counts_;
    std::array<bool, DataSetTable::RowCount + 1> leftOut_ {}; // rows 1..3 not read completely
    std::vector<LeftOutDataSet> leftOutSets_;
    std::string analysisMoment_; // stamp of the analysis's start: what LastSync records
    bool stateNotSaved_ = false; // an identical analysis could not save a pair's state

    std::unique_ptr<RecordStateStore> recordStates_;
    std::array<std::optional<PairState>, DataSetTable::RowCount + 1> pairStates_;
    std::array<PairHistory, DataSetTable::RowCount + 1> pairHistories_ {};
    // Per data set and state key, the state of each Details record on both
    // sides of a trusted pair, as the analysis found it, and its base once
    // read (a merge overwrites both sides: one read serves both).
    struct KeptState {
        StateEntry entry;
        bool baseRead = false;
        std::optional<std::string> base;
    };
    std::map<std::pair<int, std::string>, KeptState> statesBefore_;
    // Whether both sides carry exactly the marks the pair's state holds.
    std::array<bool, DataSetTable::RowCount + 1> marksAsInState_ {};
    // Per data-set row: the marks the pair's state held at the analysis
    // (primary, secondary); empty for none.
    std::array<std::array<std::string, 2>, DataSetTable::RowCount + 1> stateMarks_ {};
    AnalysisFindings findings_;
    std::vector<Direction> directionsBeforeSync_; // the directions synchronize started from
    bool recordStateNoticeShown_ = false; // its trouble is told once a run
    // The journal, where the analysis needed it (sync marks, versions replaced before).
    std::unique_ptr<RecoveryJournal> analysisJournal_;
    bool analysisJournalTried_ = false;
    // Each side's file as the analysis found it before reading any record
    // ([row][0] primary, [row][1] secondary; unknown for a temporary copy).
    std::array<std::array<FileFingerprint, 2>, DataSetTable::RowCount + 1> filesBeforeScan_ {};
    // The pairs whose two files are exactly as their last complete sync left
    // them: none of their records is read, nothing of them written again.
    std::array<bool, DataSetTable::RowCount + 1> unchanged_ {};
    std::vector<PairStateSave> statesToSave_; // noted by noteRecordState
    std::vector<int> statesToSaveRows_; // their data-set rows
    std::vector<PairStateSave> unfinishedStatesToSave_; // noted by noteUnfinishedRecordState
};

// The recovery journal, opened and pruned as the settings say; nullptr with
// error set when it cannot be. A file that had to be set aside to open it
// (damaged, or not a journal) is told to ui, once: the next open finds the
// new journal.
std::unique_ptr<RecoveryJournal> openPrunedJournal(const SettingsStore& settings, UserInterface& ui, QString& error);

} // namespace corvane
