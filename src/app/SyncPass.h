#pragma once

#include "app/StepOutcome.h"

#include <optional>

namespace corvane {

class Wizard;

// What a program does between the steps of a pass: report what a step did,
// change what the next one works on (Smart Delete, the conflicts'
// directions), or stop the pass before Synchronize.
class SyncPassSteps {
public:
    virtual ~SyncPassSteps() = default;
    // Next has run; the pass goes on only when it opened the pairs.
    virtual void opened(Wizard& /*wizard*/, NextOutcome /*outcome*/) { }
    // Analyze has run (the wizard may have ended on an identical analysis).
    // False: the pass stops here, before Synchronize.
    virtual bool analysed(Wizard& /*wizard*/, AnalyzeOutcome /*outcome*/) { return true; }
};

// How far a pass went: the outcome of each step it ran.
struct SyncPassOutcome {
    NextOutcome opened = NextOutcome::Opened;
    std::optional<AnalyzeOutcome> analysed; // none: Next did not open the pairs
    std::optional<SynchronizeOutcome> synchronised; // none: the pass stopped before Synchronize
};

// One pass through the wizard's steps with nobody choosing between them:
// Next, Analyze, and Synchronize when the analysis recommends anything. The
// unattended pass of the window and corvane-cli both run it; the wizard is
// not ended by it (but for the steps that end it themselves).
SyncPassOutcome runSyncPass(Wizard& wizard, SyncPassSteps& steps);

} // namespace corvane
