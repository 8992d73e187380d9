#include "app/LocationText.h"
#include "app/WizardMessages.h"
#include "app/WizardState.h"
#include "base/UserInterface.h"
#include "database/OpenDataSetPair.h"
#include "database/PairLastSync.h"
#include "sync/ResultGridsSetUp.h"

#include <QDir>

#include <algorithm>

namespace corvane {

namespace {

// "*.isd" in the folder; an empty primary location is the current folder.
bool holdsDataFiles(const QString& folder)
{
    const QDir dir(folder.isEmpty() ? QDir::currentPath() : folder);
    return !dir.entryList({ QStringLiteral("*.isd") }, QDir::Files).isEmpty();
}

} // namespace

NextOutcome Wizard::next()
{
    d->passwords.PasswordAborted = false;
    d->table.BuildDataSetTable();
    d->smartDeleteEnabled = true;
    d->tab = ResultTab::Summary;
    d->leftOut = {};
    d->leftOutSets.clear();
    d->primaryPath = AddPathSeparator(d->sourceText);
    d->secondaryPath = AddPathSeparator(d->destText);
    d->ftpConnection.close(); // a run starts on a connection of its own

    if (SameLocation(d->primaryPath, d->secondaryPath)) {
        d->ui.showMessage(WizardMessages::sameFolders());
        return NextOutcome::SameLocations;
    }
    if (!holdsDataFiles(d->primaryPath)) {
        d->ui.showMessage(WizardMessages::noPrimaryDataFiles());
        return NextOutcome::NoPrimaryData;
    }

    d->stage = WizardStage::Opening;
    SetUpResultGrids(d->summary, d->details, maskFtpPassword(d->sourceText), maskFtpPassword(d->destText));

    // Every copy is prepared before the first pair opens: opening reads
    // SecondaryIsTemp, which preparation sets.
    int selected = 0;
    std::vector<int> greyed;
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        if (!d->ticked(i))
            continue;
        ++selected;
        if (d->needsPreparedCopy(d->table.row(i)) && !d->PrepareBackupSecondary(i)) {
            if (d->ui.cancelRequested())
                return cancelNext(greyed);
            setDataSetCheck(i, CheckState::Greyed);
            greyed.push_back(i);
            --selected;
        }
    }
    if (selected == 0) {
        d->ftpConnection.close();
        d->ui.showNotice(Notice::NoDataSelected, WizardMessages::noDataSelections());
        d->stage = WizardStage::Selecting;
        return NextOutcome::NothingSelected;
    }

    const PairOpening opening { d->engine, d->settings, d->vault, d->ui, d->primaryPath, d->secondaryPath, d->tempPath,
        !d->dryRun };
    std::int64_t primaryTotal = 0;
    std::int64_t secondaryTotal = 0;
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        if (!d->ticked(i))
            continue;
        DataSetRow& row = d->table.row(i);
        QString refused;
        const PairOpenResult opened = OpenDataSetPair(opening, row, d->pairSection, d->passwords, &refused);
        if (opened == PairOpenResult::AccessDenied) {
            unload();
            return NextOutcome::AccessDenied;
        }
        // Another data set's file, or one that did not open, is left out;
        // the other data sets go on.
        if (opened == PairOpenResult::WrongDataSet || opened == PairOpenResult::Failed) {
            setDataSetCheck(i, CheckState::Greyed);
            d->addLeftOut(i,
                opened == PairOpenResult::WrongDataSet ? LeftOutReason::WrongDataSet : LeftOutReason::DatabaseNotOpened,
                refused);
            continue;
        }
        // A pair never synchronised cannot tell deleted records from new ones.
        if (!synchronisedBefore(row)) {
            d->smartDeleteChecked = false;
            d->smartDeleteEnabled = false;
        }
        primaryTotal += row.PrimaryCount;
        secondaryTotal += row.SecondaryCount;
    }

    if (std::none_of(d->checks.begin(), d->checks.end(), [](CheckState c) { return c == CheckState::Ticked; })) {
        d->stage = WizardStage::Selecting;
        return NextOutcome::NothingSelected;
    }

    d->summary.cell(SummaryGrid::TotalCount, 0) = QString::number(primaryTotal);
    d->summary.cell(SummaryGrid::TotalCount, 2) = QString::number(secondaryTotal);
    d->stage = WizardStage::Opened;
    d->tab = ResultTab::Summary;
    return NextOutcome::Opened;
}

// The person cancelled while a backup was being fetched: nothing is opened,
// the copies made so far go, and the boxes are as the person left them, so
// that Next can simply be pressed again.
NextOutcome Wizard::cancelNext(const std::vector<int>& greyed)
{
    for (int row : greyed)
        setDataSetCheck(row, CheckState::Ticked);
    d->ftpConnection.close();
    d->removeTemporaryCopies();
    d->leftOutSets.clear();
    clearResultGrids(d->summary, d->details);
    d->stage = WizardStage::Selecting;
    return NextOutcome::Cancelled;
}

} // namespace corvane
