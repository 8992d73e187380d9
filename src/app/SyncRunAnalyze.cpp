#include "app/SyncRun.h"
#include "app/WizardMessages.h"
#include "base/UserInterface.h"
#include "database/PairLastSync.h"
#include "database/ScanDatabase.h"
#include "database/TimeStamps.h"
#include "sync/ResultGridsSetUp.h"

namespace corvane {

AnalyzeOutcome SyncRun::analyze()
{
    counts_ = AnalysisCounts {};
    leftOut_ = {};
    stateNotSaved_ = false;
    // Next's entries stay; an earlier analysis's are replaced by this one's.
    std::erase_if(
        leftOutSets_, [](const LeftOutDataSet& set) { return set.reason == LeftOutReason::DatabaseUnreadable; });
    details_.rows.clear();
    // The pairs are marked as synchronised as of this moment, when their
    // records are read: a record added to one side after it is not in this
    // analysis, and must look newer than the last sync next time, not older.
    analysisMoment_ = currentUtcStamp();
    ui_.showProgress(0, 1, QString());

    // A pair whose files are as its last complete sync left them is not read.
    findUnchangedPairs();

    // Primary scan; the Smart Delete question comes at most once, before the
    // first data set whose pair was synchronised before.
    primaryRecords_.clear();
    bool asked = false;
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        if (!ticked(i))
            continue;
        const DataSetRow& row = table_.row(i);
        if (synchronisedBefore(row) && !smartDeleteChecked_ && !asked) {
            const UserInterface::Answer answer
                = ui_.ask(Question::SmartDelete, WizardMessages::smartDeleteQuestion(), true);
            if (answer == UserInterface::Answer::Cancel) {
                primaryRecords_.clear();
                return AnalyzeOutcome::Cancelled;
            }
            if (answer == UserInterface::Answer::Yes)
                smartDeleteChecked_ = true;
            asked = true;
        }
        if (unchanged_.at(static_cast<std::size_t>(i)))
            continue;
        const ScanOutcome scan = ScanDatabase(engine_, table_, i, primaryRecords_, row.PrimaryHandle,
            QStringLiteral("Scanning Primary Database(s)..."), ui_);
        if (!scan.complete) {
            leftOut_.at(static_cast<std::size_t>(i)) = true;
            ui_.showMessage(WizardMessages::leftOutOfAnalysis(row.Caption, true));
            addLeftOut(i, LeftOutReason::DatabaseUnreadable, QStringLiteral("Primary Folder"));
        }
    }

    secondaryRecords_.clear();
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        if (!readInFull(i))
            continue;
        const DataSetRow& row = table_.row(i);
        const ScanOutcome scan = ScanDatabase(engine_, table_, i, secondaryRecords_, row.SecondaryHandle,
            QStringLiteral("Scanning Secondary Database(s)..."), ui_);
        if (!scan.complete) {
            leftOut_.at(static_cast<std::size_t>(i)) = true;
            ui_.showMessage(WizardMessages::leftOutOfAnalysis(row.Caption, false));
            addLeftOut(i, LeftOutReason::DatabaseUnreadable, QStringLiteral("Secondary Folder"));
        }
    }

    // A data set read only in part would make its unread records look
    // deleted on one side or new on the other: it takes no part at all.
    AnalysisRules rules;
    rules.smartDelete = smartDeleteChecked_;
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        rules.lastSyncDays.at(static_cast<std::size_t>(i)) = lastSyncDays(table_.row(i));
        if (leftOut_.at(static_cast<std::size_t>(i))) {
            removeDataSet(primaryRecords_, i);
            removeDataSet(secondaryRecords_, i);
        }
    }

    loadRecordStates(rules);
    analyzeRecords(primaryRecords_, secondaryRecords_, rules, details_, counts_, ui_, &findings_);
    prepareMerges(rules);
    for (int i = 1; i <= DataSetTable::RowCount; ++i)
        if (unchanged_.at(static_cast<std::size_t>(i)))
            counts_.IdenticalCount += table_.row(i).PrimaryCount; // every record, as at the last sync
    keepStatesOfRecordsOnBothSides();
    pairStates_ = {}; // large, and no longer needed
    analysisJournal_.reset();
    analysisJournalTried_ = false;
    primaryRecords_.clear();
    secondaryRecords_.clear();
    ShowAnalysisCounts(summary_, counts_);
    ShowConflictCount(summary_, details_);
    tellUntrustedHistories();
    QStringList unchangedPairs;
    for (int i = 1; i <= DataSetTable::RowCount; ++i)
        if (unchanged_.at(static_cast<std::size_t>(i)))
            unchangedPairs << table_.row(i).Caption;
    if (!unchangedPairs.isEmpty())
        ui_.showStatus(WizardMessages::pairsUnchanged(unchangedPairs));

    if (details_.rows.empty()) {
        // Both sides hold the same records: that is what each pair's state
        // says from now on, so a record deleted on both sides since is
        // forgotten and never deleted again when it comes back. A pair whose
        // sides carry no mark could never be recognised again, and its next
        // run trust nothing: its sides take marks as a sync would give them.
        if (!choices_.dryRun)
            stateNotSaved_ = !(identicalPairsWithoutMarks() ? markIdenticalPairs() : saveIdenticalStates());
        return AnalyzeOutcome::Identical;
    }
    smartDeleteEnabled_ = false;
    return AnalyzeOutcome::Recommendations;
}

} // namespace corvane
