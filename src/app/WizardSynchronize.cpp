#include "app/RecordStateMessages.h"
#include "app/WizardMessages.h"
#include "app/WizardState.h"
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

void Wizard::State::tellBatchFailures(const ApplyOutcome& outcome)
{
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        const DataSetRow& row = table.row(i);
        for (const bool secondary : { false, true }) {
            EngineResult result = outcome.batchFailure.at(static_cast<std::size_t>(i)).at(secondary ? 1 : 0);
            if (result == Vmx::Ok)
                continue;
            // Opened read-only because it was so, or because another program was writing it.
            if (result == Vmx::WriteRefused)
                result = Vmx::ReadOnly;
            const QString file = !secondary ? primaryPath + row.PrimaryFile
                : row.SecondaryIsTemp       ? row.BackupFile + QStringLiteral(" in the Secondary Folder")
                                            : secondaryPath + row.PrimaryFile;
            ui.showMessage(
                WizardMessages::changesNotMade(file, row.Caption, QString::fromStdString(engineResultText(result))));
        }
    }
}

SynchronizeOutcome Wizard::synchronize()
{
    d->stage = WizardStage::Synchronizing;
    SynchronizeOutcome result;
    if (d->dryRun) {
        d->stage = WizardStage::NotSynchronized;
        result.status = SynchronizeOutcome::Status::DryRun;
        return result;
    }

    if (!d->confirmMassDeletions()) {
        d->stage = WizardStage::Recommended;
        result.status = SynchronizeOutcome::Status::Stopped;
        return result;
    }

    // What the sync replaces is journalled first; without a journal nothing is changed.
    QString journalError;
    const std::unique_ptr<RecoveryJournal> journal = d->openJournal(journalError);
    const std::int64_t run = journal ? journal->beginRun(d->journalJobName()) : 0;
    if (run == 0) {
        d->ui.showMessage(WizardMessages::noJournal(journalError));
        d->stage = WizardStage::NotSynchronized;
        result.status = SynchronizeOutcome::Status::Incomplete;
        result.journalFailed = true;
        return result;
    }
    const JournalTarget target = d->journalTarget(*journal, run);

    // Every change is committed here, before any stamp is saved or any copy
    // is packed for its way back.
    d->noteDirectionsBeforeSync();
    const std::array<PairMark, DataSetTable::RowCount + 1> marks = d->newSyncMarks();
    const ApplyOutcome outcome = applySyncRows(d->engine, d->table, d->details, d->ui, &target, &marks);
    result.failedRows = outcome.failedRows;
    if (outcome.journalFailed) {
        d->ui.showMessage(WizardMessages::noJournal(QString()));
        result.journalFailed = true;
    }
    d->tellBatchFailures(outcome);

    std::int64_t primaryTotal = 0;
    std::int64_t secondaryTotal = 0;
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        if (!d->ticked(i))
            continue;
        primaryTotal += recordCount(d->engine, d->table.row(i).PrimaryHandle);
        secondaryTotal += recordCount(d->engine, d->table.row(i).SecondaryHandle);
    }
    ShowActualCounts(d->summary, primaryTotal, secondaryTotal);

    // The state and the stamp say both sides held the same records at this
    // moment; a failed change or a backup that did not get back makes that
    // untrue, and a later Smart Delete would then delete what was never
    // copied. A file whose identity could not be stored (or read) cannot be
    // recognised again: such a pair is not marked at all.
    std::array<bool, DataSetTable::RowCount + 1> synchronised {};
    bool allMarked = true;
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        if (!d->ticked(i) || d->leftOut.at(index))
            continue;
        const DataSetRow& row = d->table.row(i);
        // Untouched, as its last complete sync left it: its state stands.
        if (d->unchanged.at(index)) {
            synchronised.at(index) = true;
            continue;
        }
        // A temporary copy goes back whatever happened: what its batch
        // committed is journalled as done in the backup.
        const bool wentBack = !row.SecondaryIsTemp || d->WriteBackSecondary(row);
        if (!wentBack) {
            result.writeBackFailed = true;
            d->ui.showMessage(WizardMessages::writeBackFailed(row.Caption));
        }
        synchronised.at(index) = wentBack && !outcome.failed.at(index);
        if (synchronised.at(index))
            d->noteRecordState(i, marks.at(index).value);
        else
            allMarked = false;
        // Every row went in, but the pair's mark could not be written with
        // them: the run is incomplete, and says which pair is not marked.
        if (wentBack && outcome.failed.at(index) && outcome.failedRows == 0 && !outcome.journalFailed)
            d->ui.showMessage(RecordStateMessages::notSaved(row.Caption, row.PrimaryFile));
    }
    // The stamp only where the state went to disk: a pair is marked as
    // synchronised by both or by neither.
    const std::array<bool, DataSetTable::RowCount + 1> saved = d->saveRecordStates();
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        if (!synchronised.at(index))
            continue;
        const DataSetRow& row = d->table.row(i);
        if (!saved.at(index) && !d->unchanged.at(index)) {
            allMarked = false;
        } else if (!writeSetting(d->settings, SettingsKeys::LastSync(storedPairSection(d->engine, row)),
                       QString::fromStdString(d->analysisMoment))) {
            allMarked = false;
            d->ui.showMessage(
                WizardMessages::lastSyncNotSaved(row.Caption, d->settings.takeProblems().join(QLatin1Char('\n'))));
        }
    }

    d->ftpConnection.close(); // the run's last remote step is done
    d->ui.showProgress(0, 1, QStringLiteral("Complete"));
    d->tab = ResultTab::Summary;
    d->stage = WizardStage::Synchronized;
    if (result.failedRows > 0 || result.writeBackFailed || result.journalFailed || !allMarked)
        result.status = SynchronizeOutcome::Status::Incomplete;
    journal->finishRun(run,
        result.status == SynchronizeOutcome::Status::Synchronized ? QStringLiteral("synchronised")
                                                                  : QStringLiteral("incomplete"));
    return result;
}

} // namespace corvane
