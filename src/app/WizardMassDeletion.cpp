/*
 * Decides whether a synchronisation may go on when findMassDeletions reports deletions among the
 * data sets taking part: it stops the unattended pass with a message, and otherwise asks the
 * person.
 */
#include "app/WizardState.h"
#include "base/UserInterface.h"
#include "sync/MassDeletionGuard.h"

namespace corvane {

bool Wizard::State::confirmMassDeletions()
{
    if (forceDelete)
        return true;
    // Index 0 stays unused; a set counts only when ticked and not left out, so greyed or unread
    // sets raise no question.
    std::array<bool, DataSetTable::RowCount + 1> included {};
    for (int i = 1; i <= DataSetTable::RowCount; ++i)
        included.at(static_cast<std::size_t>(i)) = ticked(i) && !leftOut.at(static_cast<std::size_t>(i));
    const std::vector<MassDeletion> found = findMassDeletions(table, details, included);
    if (found.empty())
        return true;
    const QString counts = massDeletionText(found);
    // Nobody at the screen to say this is meant: nothing is changed.
    if (autoRunMode) {
        ui.showMessage(counts
            + QStringLiteral("\nNothing was synchronised. Check the data, then synchronise it "
                             "with a person at the screen."));
        return false;
    }
    // Any answer but Yes, Cancel included, stops the synchronisation.
    return ui.ask(Question::MassDeletion, counts + QStringLiteral("\nDo you want to go on and synchronise?"), false)
        == UserInterface::Answer::Yes;
}

} // namespace corvane
