#include "app/RecordStateMessages.h"
#include "app/WizardState.h"
#include "base/UserInterface.h"
#include "database/DatabaseIdentity.h"
#include "database/TimeStamps.h"
#include "engine/RecordEngine.h"

namespace corvane {

namespace {

bool synchronisedBefore(const DataSetRow& row)
{
    return dateTimeTextDays(row.LastSync).value_or(0.0) > 0;
}

} // namespace

void Wizard::State::loadRecordStates(AnalysisRules& rules)
{
    agreed = AgreedRecords {};
    directionsBeforeSync.clear();
    if (!recordStates)
        recordStates = std::make_unique<RecordStateStore>(recordStateFile());
    bool needed = false;
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        auto& state = pairStates.at(static_cast<std::size_t>(i));
        state.reset();
        if (!ticked(i) || leftOut.at(static_cast<std::size_t>(i)))
            continue;
        const DataSetRow& row = table.row(i);
        needed = needed || synchronisedBefore(row);
        const QString section = storedPairSection(engine, row);
        if (!section.isEmpty())
            state = recordStates->load(section);
        if (state)
            rules.states.at(static_cast<std::size_t>(i)) = &*state;
    }

    // Trouble with the file matters only where a pair was synchronised before
    // (a first run has no state to miss), and is told once.
    if (!needed || recordStateNoticeShown)
        return;
    switch (recordStates->opened()) {
    case RecordStateStore::Opened::Existing:
        return;
    case RecordStateStore::Opened::Created:
        ui.showMessage(RecordStateMessages::missing(recordStateFile()));
        break;
    case RecordStateStore::Opened::Replaced:
        ui.showMessage(RecordStateMessages::damaged(recordStates->setAsidePath()));
        break;
    case RecordStateStore::Opened::Unavailable:
        ui.showMessage(RecordStateMessages::unavailable(recordStateFile()));
        break;
    }
    recordStateNoticeShown = true;
}

void Wizard::State::noteDirectionsBeforeSync()
{
    // A row applied by an earlier Synchronize (after Back) keeps the
    // direction it was copied in.
    directionsBeforeSync.resize(details.rows.size(), Direction::Ignore);
    for (std::size_t r = 0; r < details.rows.size(); ++r)
        if (details.rows[r].direction != Direction::Applied)
            directionsBeforeSync[r] = details.rows[r].direction;
}

void Wizard::State::noteRecordState(int rowNumber)
{
    const auto index = static_cast<std::size_t>(rowNumber);
    if (!recordStates || recordStates->opened() == RecordStateStore::Opened::Unavailable || !ticked(rowNumber)
        || leftOut.at(index))
        return;
    const DataSetRow& dataSet = table.row(rowNumber);
    const QString section = storedPairSection(engine, dataSet);
    if (section.isEmpty())
        return;

    // What is now on both sides, equal: the records that were, and the copies
    // this sync applied (a row shows "=" only when its copy was written and
    // committed). Deleted, ignored and failed rows are not on both sides.
    std::vector<StateEntry> entries = agreed.at(index); // kept for a Synchronize again after Back
    for (std::size_t r = 0; r < details.rows.size() && r < directionsBeforeSync.size(); ++r) {
        const DetailsRow& row = details.rows[r];
        if (row.direction != Direction::Applied || row.primaryCell.empty() || row.primaryCell[0] != dataSet.TypeCode)
            continue;
        const bool fromPrimary = directionsBeforeSync[r] == Direction::ToSecondary;
        if (!fromPrimary && directionsBeforeSync[r] != Direction::ToPrimary)
            continue;
        const std::string& stamp = fromPrimary ? row.primaryStamp : row.secondaryStamp;
        const std::optional<double> days = stampDays(stamp);
        if (days)
            entries.push_back(StateEntry { fromPrimary ? row.primaryCell : row.secondaryCell, *days,
                fromPrimary ? row.primaryDigest : row.secondaryDigest });
    }
    statesToSave.push_back(PairStateSave { section, std::move(entries) });
    statesToSaveCaptions.push_back(dataSet.Caption);
}

void Wizard::State::saveRecordStates()
{
    std::vector<PairStateSave> pairs = std::move(statesToSave);
    const std::vector<QString> captions = std::move(statesToSaveCaptions);
    statesToSave.clear();
    statesToSaveCaptions.clear();
    if (pairs.empty() || !recordStates)
        return;
    // One transaction, so one flush to the disk, however many pairs.
    if (!recordStates->saveAll(std::move(pairs)))
        for (const QString& caption : captions)
            ui.showMessage(RecordStateMessages::notSaved(caption));
}

} // namespace corvane
