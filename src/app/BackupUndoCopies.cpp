/*
 * Unpacks a data set's primary file and its companion from a local backup archive into a private
 * temporary folder, and later packs an edited copy back into a backup that takes the original's
 * place. unpack refuses FTP locations, unknown data sets and missing files, then makes one
 * numbered subfolder per call under a temporary folder created on first need and kept by the
 * object. pack expects the copy's path that unpack returned: it compresses that folder into a
 * backup file inside the same folder and copies the result into the original backup's folder.
 */
#include "app/BackupUndoCopies.h"

#include "app/TempFolder.h"
#include "database/DataSetTable.h"
#include "secondary/BackupArchive.h"
#include "secondary/BackupSecondary.h"
#include "secondary/FileCopy.h"
#include "secondary/Location.h"

#include <QDir>
#include <QFileInfo>

namespace corvane {

BackupUndoCopies::BackupUndoCopies() = default;
BackupUndoCopies::~BackupUndoCopies() = default;

// Each refusal sets why and returns an empty string. The FTP check comes first, before anything
// touches the disk.
QString BackupUndoCopies::unpack(const QString& backupFile, int dataSet, QString& why)
{
    if (IsFtpLocation(backupFile)) {
        why = QStringLiteral("kept in a backup in an FTP directory, which an undo does not reach");
        return QString();
    }
    if (dataSet < 1 || dataSet > DataSetTable::RowCount) {
        why = QStringLiteral("the journal names no known data set");
        return QString();
    }
    if (!isNormalFile(backupFile)) {
        why = QStringLiteral("the backup file is not there");
        return QString();
    }
    // The temporary folder is made on the first unpack and kept, so every copy made by one object
    // lives under the same folder.
    if (!temp_)
        temp_ = GetTempFolder();
    if (temp_->path().isEmpty()) {
        why = QStringLiteral("no private temporary folder could be made");
        return QString();
    }
    // A folder per backup: two data sets' copies never meet.
    const QString folder = temp_->path() + QString::number(++copies_);
    const DataSetRow row = DataSetTable().row(dataSet);
    QString error;
    // Only the primary file and its companion are extracted. The primary must then exist as a
    // normal file, since the archive may lack it even when unpacking succeeds.
    if (!QDir().mkdir(folder)
        || !BackupArchive::unpack(backupFile, folder, { row.PrimaryFile, companionFileName(row.PrimaryFile) }, &error,
            BackupArchive::DefaultMaxEntrySize, FileDurability::Scratch)
        || !isNormalFile(folder + QLatin1Char('/') + row.PrimaryFile)) {
        why = QStringLiteral("the backup file could not be unpacked") + (error.isEmpty() ? QString() : ": " + error);
        return QString();
    }
    // pack takes its working folder from this path's directory, so the copy must stay where it was
    // unpacked.
    return folder + QLatin1Char('/') + row.PrimaryFile;
}

bool BackupUndoCopies::pack(const QString& copy, const QString& backupFile, int dataSet, QString& why)
{
    // The folder serves as both source and destination of CompressToBackup. The file copied out is
    // row.BackupFile, placed in backupFile's folder, so it replaces backupFile only when the names
    // match.
    const DataSetRow row = DataSetTable().row(dataSet);
    const QString folder = QFileInfo(copy).absolutePath();
    QString error;
    if (!CompressToBackup(row, folder, folder)
        || !copyFileIntoFolder(
            folder + QLatin1Char('/') + row.BackupFile, QFileInfo(backupFile).absolutePath(), &error)) {
        why = QStringLiteral("the backup file could not be replaced") + (error.isEmpty() ? QString() : ": " + error);
        return false;
    }
    return true;
}

} // namespace corvane
