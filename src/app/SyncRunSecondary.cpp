#include "app/SyncRun.h"
#include "app/WizardMessages.h"
#include "base/UserInterface.h"
#include "secondary/BackupSecondary.h"
#include "secondary/FtpSecondary.h"
#include "secondary/Location.h"
#include "secondary/SecondaryContext.h"

#include <QFileInfo>

namespace corvane {

namespace {

// The FTP directory's transfers for the backup routines; the context must
// outlive them.
FtpTransfers ftpTransfersOf(const SecondaryContext& context)
{
    return FtpTransfers { [&context](const DataSetRow& row) { return DownloadSecondary(context, row); },
        [&context](const DataSetRow& row) { return UploadSecondary(context, row); },
        [&context](const DataSetRow& row) { return DownloadWholeCopy(context, row); } };
}

LeftOutReason leftOutReasonOf(
    PrepareOutcome prepared, const FetchFailure& failure, const QString& secondaryPath, const DataSetRow& row)
{
    if (prepared == PrepareOutcome::Corrupt)
        return LeftOutReason::BackupDamaged;
    if (failure.kind == FetchFailure::Kind::UploadDeclined)
        return LeftOutReason::UploadDeclined;
    if (failure.kind == FetchFailure::Kind::LoginRefused)
        return LeftOutReason::LoginRefused;
    if (failure.kind == FetchFailure::Kind::CopyFailed)
        return LeftOutReason::TempCopyFailed;
    if (IsFtpLocation(secondaryPath))
        return LeftOutReason::DownloadFailed;
    // A pipe or a device under the backup's name was refused unread.
    const QFileInfo backup(secondaryPath + row.BackupFile);
    return backup.exists() && !backup.isFile() ? LeftOutReason::BackupNotAFile : LeftOutReason::BackupMissing;
}

} // namespace

bool SyncRun::needsPreparedCopy(const DataSetRow& row) const
{
    // A folder without the data file is taken as a folder of backup files;
    // anything else under its name (a pipe, a folder, a link loop) is
    // opened, to be refused for what it is.
    const QFileInfo live(secondaryPath_ + row.PrimaryFile);
    return IsFtpLocation(secondaryPath_) || (!live.exists() && !live.isSymLink());
}

bool SyncRun::prepareBackupSecondary(int rowNumber)
{
    DataSetRow& row = table_.row(rowNumber);
    if (choices_.tempPath.isEmpty()) {
        ui_.showMessage(WizardMessages::noTempFolder());
        addLeftOut(rowNumber, LeftOutReason::BackupMissing, WizardMessages::noTempFolder());
        return false;
    }
    FetchFailure failure;
    const SecondaryContext context { primaryPath_, secondaryPath_, choices_.tempPath, ui_, settings_,
        choices_.trustedCertificate, &ftpConnection_, &failure };
    const PrepareOutcome prepared = corvane::PrepareBackupSecondary(context, row, ftpTransfersOf(context));
    if (prepared == PrepareOutcome::Ready)
        return true;
    addLeftOut(rowNumber, leftOutReasonOf(prepared, failure, secondaryPath_, row),
        failure.detail.isEmpty() ? row.BackupFile : failure.detail);
    return false;
}

void SyncRun::addLeftOut(int rowNumber, LeftOutReason reason, const QString& detail)
{
    leftOutSets_.push_back(LeftOutDataSet { rowNumber, table_.row(rowNumber).Caption, reason, detail });
}

bool SyncRun::writeBackSecondary(const DataSetRow& row, QString& problem)
{
    const SecondaryContext context { primaryPath_, secondaryPath_, choices_.tempPath, ui_, settings_,
        choices_.trustedCertificate, &ftpConnection_, nullptr, &problem };
    return corvane::WriteBackSecondary(context, row, ftpTransfersOf(context));
}

void SyncRun::removeTemporaryCopies()
{
    corvane::removeTemporaryCopies(choices_.tempPath, table_);
}

} // namespace corvane
