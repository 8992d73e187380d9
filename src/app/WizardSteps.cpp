#include "app/WizardMessages.h"
#include "app/WizardState.h"
#include "base/UserInterface.h"

#include <algorithm>

// The wizard's steps: each hands its work to the run and sets the stage
// the pages and buttons follow.

namespace corvane {

namespace {
bool hasConflicts(const DetailsGrid& details)
{
    return std::any_of(
        details.rows.begin(), details.rows.end(), [](const DetailsRow& row) { return row.conflict != Conflict::None; });
}
} // namespace

NextOutcome Wizard::next()
{
    d->tab = ResultTab::Summary;
    // A run starts afresh: its own connection, copies and pairs.
    d->endRun();
    d->run = std::make_unique<SyncRun>(RunServices { d->engine, d->settings, d->vault, d->ui }, d->selection,
        RunChoices { d->sourceText, d->destText, d->trustedCertificate, d->tempPath, d->syncFileTitle, d->dryRun,
            d->forceDelete, d->autoRunMode });
    d->stage = WizardStage::Opening;
    const NextOutcome outcome = d->run->open();
    if (outcome == NextOutcome::AccessDenied) {
        unload();
        return outcome;
    }
    if (outcome != NextOutcome::Opened) {
        // What it left out stays to be read; nothing stays open.
        d->run->close();
        d->stage = WizardStage::Selecting;
        return outcome;
    }
    d->stage = WizardStage::Opened;
    return outcome;
}

AnalyzeOutcome Wizard::analyze()
{
    // No view offers Analyze before Next; without a run there is nothing to analyse.
    if (!d->run)
        return AnalyzeOutcome::Cancelled;
    d->stage = WizardStage::Analyzing;
    const AnalyzeOutcome outcome = d->run->analyze();
    if (outcome != AnalyzeOutcome::Cancelled)
        d->tab = ResultTab::Summary;
    switch (outcome) {
    case AnalyzeOutcome::Cancelled:
        d->stage = WizardStage::Opened;
        break;
    case AnalyzeOutcome::Identical:
        d->stage = WizardStage::Identical;
        if (d->autoRunMode)
            unload();
        else
            d->ui.showMessage(WizardMessages::identical());
        break;
    case AnalyzeOutcome::Recommendations:
        d->stage = WizardStage::Recommended;
        // Records changed on both sides are put in front of the person
        // before Synchronize can apply a direction to them unseen.
        if (!d->autoRunMode && hasConflicts(d->run->details()))
            d->tab = ResultTab::Details;
        break;
    }
    return outcome;
}

SynchronizeOutcome Wizard::synchronize()
{
    // Nor Synchronize: without a run nothing is written.
    if (!d->run)
        return SynchronizeOutcome { SynchronizeOutcome::Status::Stopped };
    // The unattended pass lets the newer side win, as documented for it;
    // a person is asked, and Enter or Escape leaves the records as they are.
    if (!d->autoRunMode)
        settleUndecidedConflicts();
    d->stage = WizardStage::Synchronizing;
    const SynchronizeOutcome outcome = d->run->synchronize();
    if (outcome.status == SynchronizeOutcome::Status::Stopped)
        d->stage = WizardStage::Recommended;
    else if (!d->run->startedChanges())
        d->stage = WizardStage::NotSynchronized;
    else
        d->stage = WizardStage::Synchronized;
    if (d->stage == WizardStage::Synchronized)
        d->tab = ResultTab::Summary;
    return outcome;
}

void Wizard::settleUndecidedConflicts()
{
    const int undecided = undecidedConflicts();
    if (undecided == 0)
        return;
    const bool newerWins
        = d->ui.ask(Question::UndecidedConflicts, WizardMessages::undecidedConflictsQuestion(undecided), false)
        == UserInterface::Answer::Yes;
    const std::vector<DetailsRow>& rows = d->run->details().rows;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].conflict == Conflict::None || rows[r].decided)
            continue;
        const int gridRow = static_cast<int>(r) + 1;
        if (newerWins)
            acceptRecommendation(gridRow);
        else
            setDirection(gridRow, Direction::Ignore);
    }
}

void Wizard::back()
{
    d->endRun();
    d->stage = WizardStage::Selecting;
}

void Wizard::finish()
{
    d->endRun();
    unload();
}

void Wizard::exit()
{
    unload();
}

} // namespace corvane
