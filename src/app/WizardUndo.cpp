#include "app/BackupUndoCopies.h"
#include "app/WizardMessages.h"
#include "app/WizardState.h"

#include <algorithm>

namespace corvane {

namespace {

bool isUndo(const JournalRun& run)
{
    return run.outcome.startsWith(QLatin1String("undo"));
}

} // namespace

UndoPreview Wizard::previewUndoLastSynchronization()
{
    UndoPreview preview;
    const std::unique_ptr<RecoveryJournal> journal = openPrunedJournal(d->settings, d->ui, preview.error);
    if (!journal)
        return preview;
    const std::vector<JournalRun> runs = journal->runs();
    const auto last = std::find_if(runs.rbegin(), runs.rend(), [](const JournalRun& run) { return !isUndo(run); });
    if (last == runs.rend()) {
        preview.error = WizardMessages::nothingToUndo();
        return preview;
    }
    preview.run = *last;
    BackupUndoCopies backups;
    preview.plan = undoJournalRun(d->engine, d->settings, *journal, last->number, true, &backups);
    return preview;
}

UndoOutcome Wizard::undoSynchronization(std::int64_t run)
{
    // The run's databases may be the open pair: nothing may hold them while
    // they are put back, and the analysis on screen would no longer be true.
    back();
    QString error;
    const std::unique_ptr<RecoveryJournal> journal = openPrunedJournal(d->settings, d->ui, error);
    if (!journal) {
        UndoOutcome outcome;
        outcome.complete = false;
        outcome.errors << WizardMessages::noJournal(error);
        return outcome;
    }
    BackupUndoCopies backups;
    return undoJournalRun(d->engine, d->settings, *journal, run, false, &backups);
}

} // namespace corvane
