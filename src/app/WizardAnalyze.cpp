#include "app/WizardMessages.h"
#include "app/WizardState.h"
#include "base/UserInterface.h"
#include "database/PairLastSync.h"
#include "database/ScanDatabase.h"
#include "database/TimeStamps.h"
#include "sync/ResultGridsSetUp.h"

namespace corvane {

AnalyzeOutcome Wizard::analyze()
{
    d->counts = AnalysisCounts {};
    d->stage = WizardStage::Analyzing;
    d->leftOut = {};
    d->stateNotSaved = false;
    // Next's entries stay; an earlier analysis's are replaced by this one's.
    std::erase_if(
        d->leftOutSets, [](const LeftOutDataSet& set) { return set.reason == LeftOutReason::DatabaseUnreadable; });
    d->details.rows.clear();
    // The pairs are marked as synchronised as of this moment, when their
    // records are read: a record added to one side after it is not in this
    // analysis, and must look newer than the last sync next time, not older.
    d->analysisMoment = currentUtcStamp();
    d->ui.showProgress(0, 1, QString());

    // A pair whose files are as its last complete sync left them is not read.
    d->findUnchangedPairs();

    // Primary scan; the Smart Delete question comes at most once, before the
    // first data set whose pair was synchronised before.
    d->primaryRecords.clear();
    bool asked = false;
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        if (!d->ticked(i))
            continue;
        const DataSetRow& row = d->table.row(i);
        if (synchronisedBefore(row) && !d->smartDeleteChecked && !asked) {
            const UserInterface::Answer answer
                = d->ui.ask(Question::SmartDelete, WizardMessages::smartDeleteQuestion(), true);
            if (answer == UserInterface::Answer::Cancel) {
                d->primaryRecords.clear();
                d->stage = WizardStage::Opened;
                return AnalyzeOutcome::Cancelled;
            }
            if (answer == UserInterface::Answer::Yes)
                d->smartDeleteChecked = true;
            asked = true;
        }
        if (d->unchanged.at(static_cast<std::size_t>(i)))
            continue;
        const ScanOutcome scan = ScanDatabase(d->engine, d->table, i, d->primaryRecords, row.PrimaryHandle,
            QStringLiteral("Scanning Primary Database(s)..."), d->ui);
        if (!scan.complete) {
            d->leftOut.at(static_cast<std::size_t>(i)) = true;
            d->ui.showMessage(WizardMessages::leftOutOfAnalysis(row.Caption, true));
            d->addLeftOut(i, LeftOutReason::DatabaseUnreadable, QStringLiteral("Primary Folder"));
        }
    }

    d->secondaryRecords.clear();
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        if (!d->ticked(i) || d->leftOut.at(static_cast<std::size_t>(i)) || d->unchanged.at(static_cast<std::size_t>(i)))
            continue;
        const DataSetRow& row = d->table.row(i);
        const ScanOutcome scan = ScanDatabase(d->engine, d->table, i, d->secondaryRecords, row.SecondaryHandle,
            QStringLiteral("Scanning Secondary Database(s)..."), d->ui);
        if (!scan.complete) {
            d->leftOut.at(static_cast<std::size_t>(i)) = true;
            d->ui.showMessage(WizardMessages::leftOutOfAnalysis(row.Caption, false));
            d->addLeftOut(i, LeftOutReason::DatabaseUnreadable, QStringLiteral("Secondary Folder"));
        }
    }

    // A data set read only in part would make its unread records look
    // deleted on one side or new on the other: it takes no part at all.
    AnalysisRules rules;
    rules.smartDelete = d->smartDeleteChecked;
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        rules.lastSyncDays.at(static_cast<std::size_t>(i)) = lastSyncDays(d->table.row(i));
        if (d->leftOut.at(static_cast<std::size_t>(i))) {
            removeDataSet(d->primaryRecords, i);
            removeDataSet(d->secondaryRecords, i);
        }
    }

    d->loadRecordStates(rules);
    analyzeRecords(d->primaryRecords, d->secondaryRecords, rules, d->details, d->counts, d->ui, &d->findings);
    for (int i = 1; i <= DataSetTable::RowCount; ++i)
        if (d->unchanged.at(static_cast<std::size_t>(i)))
            d->counts.IdenticalCount += d->table.row(i).PrimaryCount; // every record, as at the last sync
    d->pairStates = {}; // large, and no longer needed
    d->analysisJournal.reset();
    d->analysisJournalTried = false;
    d->primaryRecords.clear();
    d->secondaryRecords.clear();
    ShowAnalysisCounts(d->summary, d->counts);
    d->tab = ResultTab::Summary;
    d->tellUntrustedHistories();

    if (d->details.rows.empty()) {
        // Both sides hold the same records: that is what each pair's state
        // says from now on, so a record deleted on both sides since is
        // forgotten and never deleted again when it comes back.
        if (!d->dryRun) {
            d->noteIdenticalStates();
            const std::array<bool, DataSetTable::RowCount + 1> saved = d->saveRecordStates();
            for (int i = 1; i <= DataSetTable::RowCount; ++i)
                d->stateNotSaved = d->stateNotSaved
                    || (d->ticked(i) && !d->leftOut.at(static_cast<std::size_t>(i))
                        && !saved.at(static_cast<std::size_t>(i)) && !d->unchanged.at(static_cast<std::size_t>(i)));
        }
        d->stage = WizardStage::Identical;
        if (d->autoRunMode) {
            unload();
            return AnalyzeOutcome::Identical;
        }
        d->ui.showMessage(WizardMessages::identical());
        return AnalyzeOutcome::Identical;
    }
    d->smartDeleteEnabled = false;
    d->stage = WizardStage::Recommended;
    return AnalyzeOutcome::Recommendations;
}

} // namespace corvane
