/*
 * Drives one unattended pass, calling the steps' hooks after Next and Analyze and stopping as soon
 * as a step leaves nothing further to do.
 */
#include "app/SyncPass.h"

#include "app/Wizard.h"

namespace corvane {

SyncPassOutcome runSyncPass(Wizard& wizard, SyncPassSteps& steps)
{
    SyncPassOutcome pass;
    pass.opened = wizard.next();
    steps.opened(wizard, pass.opened);
    // A Next that stopped leaves nothing sound to analyse.
    if (pass.opened != NextOutcome::Opened || wizard.ended())
        return pass;
    pass.analysed = wizard.analyze();
    const bool goOn = steps.analysed(wizard, *pass.analysed);
    // An identical analysis, an ended wizard or a hook answering false skips Synchronize, so
    // synchronised stays empty.
    if (goOn && !wizard.ended() && *pass.analysed == AnalyzeOutcome::Recommendations)
        pass.synchronised = wizard.synchronize();
    return pass;
}

} // namespace corvane
