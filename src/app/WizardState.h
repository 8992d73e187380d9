#pragma once

// The wizard's state, shared by the files that implement its steps.

#include "app/PairHistory.h"
#include "app/TempFolder.h"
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
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

struct Wizard::State {
    State(RecordEngine& e, SettingsStore& s, PasswordVault& v, UserInterface& u)
        : engine(e)
        , settings(s)
        , vault(v)
        , ui(u)
    {
    }

    RecordEngine& engine;
    SettingsStore& settings;
    PasswordVault& vault;
    UserInterface& ui;

    // Run-wide state.
    DataSetTable table;
    QString primaryPath;
    QString secondaryPath;
    std::unique_ptr<TempFolder> tempFolder;
    // A remote secondary's connection, shared by the steps of one run (from
    // Next to the end of Synchronize) and closed when the run ends.
    FtpConnection ftpConnection;
    QString tempPath;
    QString pairSection;
    PasswordState passwords;
    bool autoRunRequested = false;
    bool autoRunMode = false;
    bool ended = false;
    bool dryRun = false;
    bool savesSelection = true;
    bool settingsUnreadable = false;
    bool forceDelete = false;
    QString syncFileTitle;
    QString syncFilePath;

    // The selection page.
    QString sourceText;
    QString destText;
    QString trustedCertificate; // FTPS: the one certificate trusted by its fingerprint
    std::array<CheckState, DataSetTable::RowCount> checks { CheckState::Ticked, CheckState::Ticked,
        CheckState::Ticked };
    bool smartDeleteChecked = false;
    bool smartDeleteEnabled = false;
    bool encryptFtpPaths = false;
    bool keepFtpPassword = false; // the person asked to keep the FTP password
    bool ftpPasswordWasKept = false; // one was restored from the keyring
    int windowLeft = 0;
    int windowTop = 0;
    // The stored last-used secondary had a place for a password at start-up:
    // the keyring may hold one for it, to be replaced or removed at exit.
    bool storedDestHasPasswordPlace = false;

    // Pages and buttons.
    WizardStage stage = WizardStage::Selecting;
    ResultTab tab = ResultTab::Summary;

    // The analysis and the sync.
    SummaryGrid summary;
    DetailsGrid details;
    RecordCollection primaryRecords;
    RecordCollection secondaryRecords;
    AnalysisCounts counts;
    std::array<bool, DataSetTable::RowCount + 1> leftOut {}; // rows 1..3 not read completely
    std::string analysisMoment; // stamp of the last Analyze's start: what LastSync records

    // The record state (WizardRecordState.cpp): which records both sides of
    // each pair held at its last complete sync, read for Analyze and saved
    // after Synchronize (or an identical Analyze).
    std::unique_ptr<RecordStateStore> recordStates;
    std::array<std::optional<PairState>, DataSetTable::RowCount + 1> pairStates;
    std::array<PairHistory, DataSetTable::RowCount + 1> pairHistories {};
    // Whether both sides carry exactly the marks the pair's state holds.
    std::array<bool, DataSetTable::RowCount + 1> marksAsInState {};
    AnalysisFindings findings; // from the last Analyze
    std::vector<Direction> directionsBeforeSync; // the Details directions Synchronize started from
    bool recordStateNoticeShown = false; // its trouble is told once a run
    // The journal, where the analysis needed it (sync marks, versions replaced before).
    std::unique_ptr<RecoveryJournal> analysisJournal;
    bool analysisJournalTried = false;
    // The journal, opened when first asked for; null when it cannot be.
    RecoveryJournal* journalForAnalysis();
    // Each side's file as Analyze found it before reading any record
    // ([row][0] primary, [row][1] secondary; unknown for a temporary copy).
    std::array<std::array<FileFingerprint, 2>, DataSetTable::RowCount + 1> filesBeforeScan {};
    // The pairs whose two files are exactly as their last complete sync left
    // them (same files, marks and record counts): Analyze reads none of their
    // records, and nothing of them is written or saved again.
    std::array<bool, DataSetTable::RowCount + 1> unchanged {};
    std::array<FileFingerprint, 2> sideFiles(int row) const;
    // Notes filesBeforeScan and finds the unchanged pairs (before the scans).
    void findUnchangedPairs();
    // Fills rules.states and rules.trusted for the ticked pairs.
    void loadRecordStates(AnalysisRules& rules);
    // Tells the person which pairs' histories could not be trusted, and what
    // was copied instead of deleted (after the analysis).
    void tellUntrustedHistories();
    void noteDirectionsBeforeSync();
    // The sync marks to write into the pairs that take part (data-set rows 1..3).
    std::array<PairMark, DataSetTable::RowCount + 1> newSyncMarks();
    // Notes the state of row's pair to save: what this sync left on both
    // sides, and the mark both now carry.
    void noteRecordState(int row, const std::string& mark);
    // Notes every pair's state after an analysis that found both sides
    // identical, with the marks the sides carry. A pair whose state cannot
    // take them (the journal could not note them) is not noted, and told.
    void noteIdenticalStates();
    // Saves the noted states of every pair in one transaction, after the
    // databases' batches committed; says which could not be saved and
    // answers the rows (1..3) whose state was saved.
    std::array<bool, DataSetTable::RowCount + 1> saveRecordStates();
    bool stateNotSaved = false; // an identical analysis could not save a pair's state
    std::vector<PairStateSave> statesToSave; // noted by noteRecordState
    std::vector<int> statesToSaveRows; // their data-set rows

    bool ticked(int row) const { return checks.at(static_cast<std::size_t>(row - 1)) == CheckState::Ticked; }
    std::vector<LeftOutDataSet> leftOutSets; // what Next and Analyze left out, and why
    void CloseAllDatabases();

    // The secondary side of a data set kept as a backup file (WizardSecondary.cpp).
    bool needsPreparedCopy(const DataSetRow& row) const;
    // False when the copy could not be made (its messages were shown).
    // A copy that could not be made is added to leftOutSets.
    bool PrepareBackupSecondary(int rowNumber);
    void addLeftOut(int row, LeftOutReason reason, const QString& detail);
    bool WriteBackSecondary(const DataSetRow& row);
    // Names each database that took none of its changes, and why.
    void tellBatchFailures(const ApplyOutcome& outcome);
    void removeTemporaryCopies();

    // The recovery journal (WizardJournal.cpp): opened and pruned for a
    // sync; nullptr with error set when it cannot be.
    std::unique_ptr<RecoveryJournal> openJournal(QString& error) const;
    // False when a run would cut a data set's side down and nobody said to
    // go on (WizardMassDeletion.cpp); the message or question named the counts.
    bool confirmMassDeletions();
    QString journalJobName() const;
    JournalTarget journalTarget(RecoveryJournal& journal, std::int64_t run);
};

} // namespace corvane
