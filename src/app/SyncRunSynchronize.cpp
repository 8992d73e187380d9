#include "app/RecordStateMessages.h"
#include "app/SyncRun.h"
#include "app/WizardMessages.h"
#include "base/UserInterface.h"
#include "database/DatabaseIdentity.h"
#include "database/TimeStamps.h"
#include "engine/EngineResultText.h"
#include "engine/RecordEngine.h"
#include "settings/SettingsKeys.h"
#include "sync/ApplySync.h"
#include "sync/ResultGridsSetUp.h"

namespace corvane {

namespace {

std::int32_t recordCount(RecordEngine& engine, EngineHandle handle)
{
    VmxInfoRecord info;
    engine.VmxInfo(handle, info);
    return info.RecordCount;
}

} // namespace

void SyncRun::tellBatchFailures(const ApplyOutcome& outcome)
{
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        const DataSetRow& row = table_.row(i);
        for (const bool secondary : { false, true }) {
            EngineResult result = outcome.batchFailure.at(static_cast<std::size_t>(i)).at(secondary ? 1 : 0);
            if (result == Vmx::Ok)
                continue;
            // Opened read-only because it was so, or because another program was writing it.
            if (result == Vmx::WriteRefused)
                result = Vmx::ReadOnly;
            const QString file = !secondary ? primaryPath_ + row.PrimaryFile
                : row.SecondaryIsTemp       ? row.BackupFile + QStringLiteral(" in the Secondary Folder")
                                            : secondaryPath_ + row.PrimaryFile;
            ui_.showMessage(
                WizardMessages::changesNotMade(file, row.Caption, QString::fromStdString(engineResultText(result))));
        }
    }
}

std::int64_t SyncRun::changesOverwritten() const
{
    std::int64_t count = 0;
    for (std::size_t r = 0; r < details_.rows.size() && r < directionsBeforeSync_.size(); ++r) {
        const DetailsRow& row = details_.rows[r];
        // Also where a person decided it: the journal is where the other
        // side now is.
        if (row.direction != Direction::Applied)
            continue;
        switch (directionsBeforeSync_[r]) {
        case Direction::ToSecondary:
            count += row.secondaryChanged ? 1 : 0;
            break;
        case Direction::ToPrimary:
            count += row.primaryChanged ? 1 : 0;
            break;
        case Direction::Merge:
            count += row.conflict == Conflict::SameField ? 1 : 0; // one side's value of a field
            break;
        default:
            break;
        }
    }
    return count;
}

SynchronizeOutcome SyncRun::synchronize()
{
    startedChanges_ = false;
    SynchronizeOutcome result;
    if (choices_.dryRun) {
        result.status = SynchronizeOutcome::Status::DryRun;
        return result;
    }

    if (!confirmMassDeletions()) {
        result.status = SynchronizeOutcome::Status::Stopped;
        return result;
    }

    // What the sync replaces is journalled first; without a journal nothing is changed.
    QString journalError;
    const std::unique_ptr<RecoveryJournal> journal = openPrunedJournal(settings_, ui_, journalError);
    const std::int64_t run = journal ? journal->beginRun(journalJobName()) : 0;
    if (run == 0) {
        ui_.showMessage(WizardMessages::noJournal(journal ? journal->problem() : journalError));
        result.status = SynchronizeOutcome::Status::Incomplete;
        result.journalFailed = true;
        return result;
    }
    const JournalTarget target = journalTarget(*journal, run);
    startedChanges_ = true;

    // Every change is committed here, before any stamp is saved or any copy
    // is packed for its way back.
    noteDirectionsBeforeSync();
    const std::array<PairMark, DataSetTable::RowCount + 1> marks = newSyncMarks();
    const ApplyOutcome outcome = applySyncRows(engine_, table_, details_, ui_, &target, &marks);
    result.failedRows = outcome.failedRows;
    if (outcome.journalFailed) {
        ui_.showMessage(WizardMessages::noJournal(journal->problem()));
        result.journalFailed = true;
    }
    tellBatchFailures(outcome);
    result.journalRun = run;
    result.changesOverwritten = changesOverwritten();
    if (result.changesOverwritten > 0)
        ui_.showMessage(WizardMessages::changesOverwritten(result.changesOverwritten, run));

    std::int64_t primaryTotal = 0;
    std::int64_t secondaryTotal = 0;
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        if (!ticked(i))
            continue;
        primaryTotal += recordCount(engine_, table_.row(i).PrimaryHandle);
        secondaryTotal += recordCount(engine_, table_.row(i).SecondaryHandle);
    }
    ShowActualCounts(summary_, primaryTotal, secondaryTotal);

    // The state and the stamp say both sides held the same records at this
    // moment; a failed change or a backup that did not get back makes that
    // untrue, and a later Smart Delete would then delete what was never
    // copied. A file whose identity could not be stored (or read) cannot be
    // recognised again: such a pair is not marked at all.
    std::array<bool, DataSetTable::RowCount + 1> synchronised {};
    bool allMarked = true;
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        if (!ticked(i) || leftOut_.at(index))
            continue;
        const DataSetRow& row = table_.row(i);
        // Untouched, as its last complete sync left it: its state stands.
        if (unchanged_.at(index)) {
            synchronised.at(index) = true;
            continue;
        }
        // A temporary copy goes back whatever happened: what its batch
        // committed is journalled as done in the backup.
        QString problem;
        const bool wentBack = !row.SecondaryIsTemp || writeBackSecondary(row, problem);
        if (!wentBack) {
            result.writeBackFailed = true;
            ui_.showMessage(WizardMessages::writeBackFailed(row.Caption, problem));
        }
        synchronised.at(index) = wentBack && !outcome.failed.at(index);
        if (synchronised.at(index)) {
            noteRecordState(i, marks.at(index).value);
        } else {
            allMarked = false;
            // Where the secondary took what its batch committed.
            if (wentBack)
                noteUnfinishedRecordState(i, marks.at(index).value, outcome.marked.at(index));
        }
        // Every row went in, but the pair's mark could not be written with
        // them: the run is incomplete, and says which pair is not marked.
        if (wentBack && outcome.failed.at(index) && outcome.failedRows == 0 && !outcome.journalFailed)
            ui_.showMessage(RecordStateMessages::notSaved(row.Caption, row.PrimaryFile));
    }
    // The stamp only where the state went to disk: a pair is marked as
    // synchronised by both or by neither. The state's commit holds the
    // moment too, so the settings' copy needs no flush of its own
    // (laterLastSync reads the two together).
    const std::array<bool, DataSetTable::RowCount + 1> saved = saveRecordStates();
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        if (!synchronised.at(index))
            continue;
        if ((!saved.at(index) && !unchanged_.at(index)) || !recordLastSync(i))
            allMarked = false;
    }

    ftpConnection_.close(); // the run's last remote step is done
    ui_.showProgress(0, 1, QStringLiteral("Complete"));
    if (result.failedRows > 0 || result.writeBackFailed || result.journalFailed || !allMarked)
        result.status = SynchronizeOutcome::Status::Incomplete;
    journal->finishRun(run,
        result.status == SynchronizeOutcome::Status::Synchronized ? QStringLiteral("synchronised")
                                                                  : QStringLiteral("incomplete"));
    return result;
}

} // namespace corvane
