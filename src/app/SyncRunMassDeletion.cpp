/*
 * Decides whether a sync may go on when it would delete many records. Unless deletions are forced,
 * it collects the included data sets and asks findMassDeletions for large deletions. If any are
 * found, an unattended run refuses, and otherwise the person is asked, with No as the default.
 */
#include "app/SyncRun.h"
#include "base/UserInterface.h"
#include "sync/MassDeletionGuard.h"

namespace corvane {

bool SyncRun::confirmMassDeletions()
{
    if (choices_.forceDelete)
        return true;
    // Indexed by data-set number from 1 to RowCount; slot 0 stays false. A set counts only if it
    // is ticked and not left out.
    std::array<bool, DataSetTable::RowCount + 1> included {};
    for (int i = 1; i <= DataSetTable::RowCount; ++i)
        included.at(static_cast<std::size_t>(i)) = ticked(i) && !leftOut_.at(static_cast<std::size_t>(i));
    const std::vector<MassDeletion> found = findMassDeletions(table_, details_, included);
    if (found.empty())
        return true;
    const QString counts = massDeletionText(found);
    // Nobody at the screen to say this is meant: nothing is changed.
    if (choices_.unattended) {
        ui_.showMessage(counts
            + QStringLiteral("\nNothing was synchronised. Check the data, then synchronise it "
                             "with a person at the screen."));
        return false;
    }
    return ui_.ask(Question::MassDeletion, counts + QStringLiteral("\nDo you want to go on and synchronise?"), false)
        == UserInterface::Answer::Yes;
}

} // namespace corvane
