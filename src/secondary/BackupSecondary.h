#pragma once

#include "database/DataSetTable.h"
#include "secondary/SecondaryContext.h"

#include <QString>

#include <functional>

namespace corvane {

// A data set whose secondary side is a backup file ("appt.bak" in a backup
// folder or FTP directory) is worked on as a temporary copy: the backup is
// brought into TempPath, unpacked there into the data set's own file names
// ("~appt.isd", "~appt.ism"), opened and synchronised like a live database,
// then packed again and returned to where it came from. The copies stay in
// TempPath until removeTemporaryCopies (closing all databases) deletes them.
//
// Nothing here deletes or writes outside TempPath except the final return
// of the backup into the secondary folder, which replaces the old backup in
// one rename. An empty TempPath means there is no place for copies: the
// routines then do nothing and fail.

// Supplied by the wizard; empty functions when FTP is not wired.
struct FtpTransfers {
    std::function<bool(const DataSetRow&)> download; // DownloadSecondary: fetch row.BackupFile into tempPath
    std::function<bool(const DataSetRow&)> upload; // UploadSecondary: send tempPath + row.BackupFile
    // DownloadWholeCopy: fetch the whole copy an upload left beside a damaged backup
    std::function<bool(const DataSetRow&)> downloadWholeCopy = {};
};

enum class PrepareOutcome {
    Ready, // the unpacked database is in TempPath; row.SecondaryIsTemp is set
    Failed, // no backup could be brought into TempPath
    Corrupt, // the backup held no database file: the caller clears the data set's box
};

// Before opening: turns the data set's backup (from the secondary folder, or
// downloaded for an FTP location) into a database in TempPath, after removing
// what an earlier pass left there. Tells the person when the folder has no
// backup or the backup is damaged.
PrepareOutcome PrepareBackupSecondary(const SecondaryContext& ctx, DataSetRow& row, const FtpTransfers& ftp);

// Packs sourceFolder's database file and companion (those that exist) into
// targetFolder + row.BackupFile. With neither file there, succeeds without
// writing anything.
bool CompressToBackup(
    const DataSetRow& row, const QString& sourceFolder, const QString& targetFolder, QString* error = nullptr);

// After a sync: packs the temporary copy and returns it to the secondary
// folder (replacing the old backup there) or uploads it. Answers whether the
// backup went back; nothing is sent when packing fails.
bool WriteBackSecondary(const SecondaryContext& ctx, const DataSetRow& row, const FtpTransfers& ftp);

// Deletes every data set's temporary copies: TempPath + BackupFile and every
// file in TempPath whose name begins with the data set's base name. Nothing
// at all when tempPath is empty.
void removeTemporaryCopies(const QString& tempPath, const DataSetTable& table);

// "~appt.isd" -> "~appt.": the name up to and including the dot of ".isd"
// (in any letter case); the whole name when it has no ".isd".
QString dataSetBaseName(const QString& primaryFile);
// "~appt.isd" -> "~appt.ism": every ".isd", in any letter case, made ".ism".
QString companionFileName(const QString& primaryFile);
// Whether path names a normal file: a regular file (or a link to one) whose
// name is not hidden (does not start with ".").
bool isNormalFile(const QString& path);

} // namespace corvane
