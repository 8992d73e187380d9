#include "app/LocationText.h"
#include "app/SyncRun.h"
#include "app/WizardMessages.h"
#include "base/UserInterface.h"
#include "database/OpenDataSetPair.h"
#include "database/PairLastSync.h"
#include "secondary/Location.h"
#include "sync/ResultGridsSetUp.h"

#include <QDir>
#include <QFileInfo>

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

NextOutcome SyncRun::open()
{
    passwords_.PasswordAborted = false;
    smartDeleteEnabled_ = true;
    primaryPath_ = AddPathSeparator(choices_.sourceText);
    secondaryPath_ = AddPathSeparator(choices_.destText);

    if (SameLocation(primaryPath_, secondaryPath_)) {
        ui_.showMessage(WizardMessages::sameFolders());
        return NextOutcome::SameLocations;
    }
    // A folder that is not there is said as such, not as a folder without
    // data files; a secondary folder once, not once per data set.
    if (!primaryPath_.isEmpty() && !QFileInfo(primaryPath_).isDir()) {
        ui_.showMessage(WizardMessages::primaryFolderMissing(primaryPath_));
        return NextOutcome::NoPrimaryData;
    }
    if (!secondaryPath_.isEmpty() && !IsFtpLocation(secondaryPath_) && !QFileInfo(secondaryPath_).isDir()) {
        ui_.showMessage(WizardMessages::secondaryFolderMissing(secondaryPath_));
        return NextOutcome::NoSecondaryFolder;
    }
    if (!holdsDataFiles(primaryPath_)) {
        ui_.showMessage(WizardMessages::noPrimaryDataFiles());
        return NextOutcome::NoPrimaryData;
    }

    SetUpResultGrids(summary_, details_, maskFtpPassword(choices_.sourceText), maskFtpPassword(choices_.destText));

    // Every copy is prepared before the first pair opens: opening reads
    // SecondaryIsTemp, which preparation sets.
    int selected = 0;
    int tickedCount = 0;
    std::vector<int> greyed;
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        if (!ticked(i))
            continue;
        ++tickedCount;
        ++selected;
        if (needsPreparedCopy(table_.row(i)) && !prepareBackupSecondary(i)) {
            if (ui_.cancelRequested())
                return cancelOpening(greyed);
            setCheck(i, CheckState::Greyed);
            greyed.push_back(i);
            --selected;
        }
    }
    if (selected == 0) {
        ftpConnection_.close();
        // Data sets that were ticked but could not be prepared (a server
        // that timed out, a missing backup) were told with their cause; the
        // advice to tick one would be false.
        if (tickedCount == 0)
            ui_.showNotice(Notice::NoDataSelected, WizardMessages::noDataSelections());
        return NextOutcome::NothingSelected;
    }

    const PairOpening opening { engine_, settings_, vault_, ui_, primaryPath_, secondaryPath_, choices_.tempPath,
        !choices_.dryRun };
    std::int64_t primaryTotal = 0;
    std::int64_t secondaryTotal = 0;
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        if (!ticked(i))
            continue;
        DataSetRow& row = table_.row(i);
        QString refused;
        const PairOpenResult opened = OpenDataSetPair(opening, row, pairSection_, passwords_, &refused);
        if (opened == PairOpenResult::AccessDenied)
            return NextOutcome::AccessDenied;
        // Another data set's file, or one that did not open, is left out;
        // the other data sets go on.
        if (opened == PairOpenResult::WrongDataSet || opened == PairOpenResult::Failed) {
            setCheck(i, CheckState::Greyed);
            addLeftOut(i,
                opened == PairOpenResult::WrongDataSet ? LeftOutReason::WrongDataSet : LeftOutReason::DatabaseNotOpened,
                refused);
            continue;
        }
        readLastSyncWithState(row);
        // A pair never synchronised cannot tell deleted records from new ones.
        if (!synchronisedBefore(row)) {
            smartDeleteChecked_ = false;
            smartDeleteEnabled_ = false;
        }
        primaryTotal += row.PrimaryCount;
        secondaryTotal += row.SecondaryCount;
    }

    if (std::none_of(checks_.begin(), checks_.end(), [](CheckState c) { return c == CheckState::Ticked; })) {
        return NextOutcome::NothingSelected;
    }

    summary_.cell(SummaryGrid::TotalCount, 0) = QString::number(primaryTotal);
    summary_.cell(SummaryGrid::TotalCount, 2) = QString::number(secondaryTotal);
    return NextOutcome::Opened;
}

// The person cancelled while a backup was being fetched: nothing is opened,
// the copies made so far go, and the boxes are as the person left them, so
// that Next can simply be pressed again.
NextOutcome SyncRun::cancelOpening(const std::vector<int>& greyed)
{
    for (int row : greyed)
        setCheck(row, CheckState::Ticked);
    ftpConnection_.close();
    removeTemporaryCopies();
    leftOutSets_.clear();
    clearResultGrids(summary_, details_);
    return NextOutcome::Cancelled;
}

} // namespace corvane
