#include "secondary/BackupSecondary.h"

#include "base/Messages.h"
#include "base/UserInterface.h"
#include "engine/RecordEngine.h"
#include "secondary/BackupArchive.h"
#include "secondary/FileCopy.h"
#include "secondary/Location.h"
#include "secondary/RemoteClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

namespace corvane {

namespace {

// A folder as the start of a path: with a trailing separator, so that a name
// appended to it stays inside the folder. No folder stays empty rather than
// turning into the root folder.
QString folderPrefix(const QString& folder)
{
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Deletes one file (or link) if it is there; a folder of that name is left
// alone. Answers whether nothing of that name is left but a folder.
bool removeFile(const QFileInfo& file)
{
    if (!file.isFile() && !file.isSymLink())
        return true;
    return QFile::remove(file.filePath());
}

// What an earlier pass may have left in TempPath for this data set: the
// backup and every file of the data set's base name. Prefixes are compared
// as names, never expanded as patterns.
bool removeStaleCopies(const QString& temp, const DataSetRow& row)
{
    bool removed = removeFile(QFileInfo(temp + row.BackupFile));
    const QString base = dataSetBaseName(row.PrimaryFile);
    if (base.isEmpty())
        return removed;
    const QFileInfoList entries
        = QDir(temp).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName().startsWith(base, Qt::CaseInsensitive))
            removed = removeFile(entry) && removed;
    }
    return removed;
}

// Brings the backup from the secondary location into TempPath.
bool fetchBackup(const SecondaryContext& ctx, const QString& temp, const DataSetRow& row, const FtpTransfers& ftp)
{
    if (IsFtpLocation(ctx.secondaryPath))
        return ftp.download && ftp.download(row);
    const QString backup = folderPrefix(ctx.secondaryPath) + row.BackupFile;
    if (!isNormalFile(backup)) {
        ctx.ui.showMessage(Messages::noBackupInSecondary(row.Caption));
        return false;
    }
    // The copy and what is unpacked from it live in the private folder only
    // until the sync is written back; nothing reads them after a crash.
    QString error;
    const qint64 needed = QFileInfo(backup).size();
    const QStorageInfo storage(temp);
    const qint64 available = storage.isValid() ? storage.bytesAvailable() : -1;
    if (available >= 0 && needed > available)
        error = QStringLiteral("%1 needs %2 bytes; %3 has %4 bytes free")
                    .arg(row.BackupFile)
                    .arg(needed)
                    .arg(temp)
                    .arg(available);
    else if (copyFileIntoFolder(backup, temp, &error, FileDurability::Scratch))
        return true;
    if (ctx.fetchFailure)
        *ctx.fetchFailure = FetchFailure { FetchFailure::Kind::CopyFailed, error };
    return false;
}

// A database that the backup held whole but that is itself damaged (pages cut
// short, a record count larger than the file can hold): the backup is
// damaged, and is named so, not the copy in the temporary folder.
bool holdsDamagedDatabase(const QString& unpacked)
{
    RecordEngine engine;
    EngineHandle handle = 0;
    const EngineResult opened = engine.VmxOpen(unpacked.toStdString(), 0, Vmx::OpenReadOnly, handle);
    engine.VmxClose(handle);
    return opened == Vmx::Corrupt;
}

// Whatever unpacking says, only a database file under the data set's own
// name counts; a damaged archive leaves none.
bool unpackBackup(const QString& temp, const DataSetRow& row, QString& error, bool& damaged)
{
    return BackupArchive::unpack(temp + row.BackupFile, temp, { row.PrimaryFile, companionFileName(row.PrimaryFile) },
        &error, BackupArchive::DefaultMaxEntrySize, FileDurability::Scratch, &damaged);
}

// A backup on a server that writes in place (no rename) is cut short by a
// write that broke off; the whole copy the upload stored first is beside
// it. That copy is used instead, said so, and the write-back makes the
// backup whole again. False when there is none that unpacks whole.
bool takeWholeCopy(const SecondaryContext& ctx, const QString& temp, const DataSetRow& row, const FtpTransfers& ftp)
{
    if (!IsFtpLocation(ctx.secondaryPath) || !ftp.downloadWholeCopy || !removeStaleCopies(temp, row)
        || !ftp.downloadWholeCopy(row))
        return false;
    QString error;
    bool damaged = false;
    unpackBackup(temp, row, error, damaged);
    if (!isNormalFile(temp + row.PrimaryFile) || holdsDamagedDatabase(temp + row.PrimaryFile)) {
        removeStaleCopies(temp, row);
        return false;
    }
    ctx.ui.showMessage(Messages::wholeCopyUsed(row.BackupFile, row.BackupFile + QString::fromLatin1(UploadCopySuffix)));
    return true;
}

} // namespace

QString dataSetBaseName(const QString& primaryFile)
{
    const qsizetype dot = primaryFile.indexOf(QLatin1String(".isd"), 0, Qt::CaseInsensitive);
    return dot < 0 ? primaryFile : primaryFile.left(dot + 1);
}

QString companionFileName(const QString& primaryFile)
{
    return QString(primaryFile).replace(QLatin1String(".isd"), QLatin1String(".ism"), Qt::CaseInsensitive);
}

bool isNormalFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.fileName().startsWith(QLatin1Char('.'));
}

PrepareOutcome PrepareBackupSecondary(const SecondaryContext& ctx, DataSetRow& row, const FtpTransfers& ftp)
{
    if (ctx.tempPath.isEmpty())
        return PrepareOutcome::Failed;
    const QString temp = folderPrefix(ctx.tempPath);
    // A stale copy that cannot be removed would pass for the new one.
    if (!removeStaleCopies(temp, row))
        return PrepareOutcome::Failed;
    if (!fetchBackup(ctx, temp, row, ftp) || !isNormalFile(temp + row.BackupFile))
        return PrepareOutcome::Failed;

    QString error;
    bool damaged = false;
    const bool unpacked = unpackBackup(temp, row, error, damaged);
    row.SecondaryIsTemp = true;
    if (isNormalFile(temp + row.PrimaryFile) && !holdsDamagedDatabase(temp + row.PrimaryFile))
        return PrepareOutcome::Ready;
    if (damaged && takeWholeCopy(ctx, temp, row, ftp))
        return PrepareOutcome::Ready;
    // A whole backup the temporary folder had no room for is not damaged.
    if (!unpacked && !damaged) {
        if (ctx.fetchFailure)
            *ctx.fetchFailure = FetchFailure { FetchFailure::Kind::CopyFailed, error };
        return PrepareOutcome::Failed;
    }
    ctx.ui.showMessage(Messages::corruptBackup(row.PrimaryFile));
    return PrepareOutcome::Corrupt;
}

bool CompressToBackup(const DataSetRow& row, const QString& sourceFolder, const QString& targetFolder, QString* error)
{
    const QString source = folderPrefix(sourceFolder);
    const QString dataFile = row.PrimaryFile;
    const QString companion = companionFileName(row.PrimaryFile);
    QStringList files;
    if (isNormalFile(source + dataFile))
        files << source + dataFile;
    if (companion != dataFile && isNormalFile(source + companion))
        files << source + companion;
    if (files.isEmpty())
        return true;
    return BackupArchive::pack(files, folderPrefix(targetFolder) + row.BackupFile, error);
}

bool WriteBackSecondary(const SecondaryContext& ctx, const DataSetRow& row, const FtpTransfers& ftp)
{
    if (ctx.tempPath.isEmpty() || !row.SecondaryIsTemp)
        return false;
    const QString temp = folderPrefix(ctx.tempPath);
    // Without the synchronised copy there is nothing new to return; sending
    // the backup fetched before the sync would only put old data back.
    if (!isNormalFile(temp + row.PrimaryFile))
        return false;
    if (!CompressToBackup(row, temp, temp, ctx.writeBackProblem))
        return false;
    if (IsFtpLocation(ctx.secondaryPath))
        return ftp.upload && ftp.upload(row);
    return copyFileIntoFolder(temp + row.BackupFile, ctx.secondaryPath, ctx.writeBackProblem);
}

void removeTemporaryCopies(const QString& tempPath, const DataSetTable& table)
{
    if (tempPath.isEmpty())
        return;
    const QString temp = folderPrefix(tempPath);
    for (int i = 1; i <= DataSetTable::RowCount; ++i)
        removeStaleCopies(temp, table.row(i));
}

} // namespace corvane
