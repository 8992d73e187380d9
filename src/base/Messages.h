#pragma once

#include <QString>

// The texts the layers below the wizard's flow show through UserInterface.
// Each lives here once, so a view or a test names the text rather than
// spelling it again.
namespace corvane::Messages {

// A write refused for want of room (ENOSPC, or the user's quota spent).
inline QString diskFull(const QString& folder)
{
    return QStringLiteral("the disk holding %1 is full").arg(folder);
}
inline QString accessDenied()
{
    return QStringLiteral("Access Denied");
}
inline QString invalidPassword()
{
    return QStringLiteral("Invalid Password");
}
inline QString tooManyPasswordAttempts()
{
    return QStringLiteral("Too many password attempts");
}
// A database file that could not be opened: where, why ("the file is
// missing ..."), and that only its data set is left out.
inline QString cannotOpenDatabase(const QString& path, const QString& why, const QString& caption)
{
    return QStringLiteral("Unable to locate or open database!\n%1\n%2.\nThe %3 are left out of this run.")
        .arg(path, why, caption);
}
// A database file that opens as damaged: said as such.
inline QString damagedDatabase(const QString& path, const QString& caption)
{
    return QStringLiteral("The database %1 is damaged or truncated and cannot be opened.\n"
                          "The %2 are left out of this run; restore the file from a backup.")
        .arg(path, caption);
}
// A data file that holds the records of another data set than its name says.
inline QString wrongDataSet(const QString& file, const QString& caption, const QString& heldCaption)
{
    return QStringLiteral("%1 holds %2 records, not %3; the %3 are left out of this run.")
        .arg(file, heldCaption, caption);
}
inline QString noBackupInSecondary(const QString& caption)
{
    return QStringLiteral("There are no ") + caption + QStringLiteral(" in the specified Secondary Folder.");
}
// A backup on the server cut short by a write in place that broke off,
// and the whole copy beside it that is used instead.
inline QString wholeCopyUsed(const QString& backupFile, const QString& copyFile)
{
    return QStringLiteral("The backup %1 on the server is damaged (cut short by a write that broke off); the whole "
                          "copy beside it, %2, is used instead, and this synchronization writes %1 whole again.")
        .arg(backupFile, copyFile);
}
inline QString corruptBackup(const QString& dataFile)
{
    return QStringLiteral("The ") + dataFile + QStringLiteral(" file appears to be corrupt or damaged.");
}
inline QString ftpOpenError()
{
    return QStringLiteral("Error opening ftp site.");
}
// A server that refused to rename a complete upload over the old backup.
inline QString noSafeReplace()
{
    return QStringLiteral("The FTP server does not allow a safe replace (it refuses to rename files), so the "
                          "backups there were written over in place and checked by their size. A transfer that "
                          "broke off would leave a backup cut short.");
}
inline QString uploadOffer(const QString& backupFile)
{
    return QStringLiteral("Although a successful FTP connection was established\n"
                          "We cannot seem to locate the file ... ")
        + backupFile + QStringLiteral("\n\nWould you like us to upload your current data?");
}

} // namespace corvane::Messages
