#pragma once

#include <QString>
#include <QStringList>

namespace corvane::WizardMessages {

// The texts the wizard shows; a program that answers for the person (the
// command-line tool) recognises its questions by them.
inline QString smartDeleteQuestion()
{
    return QStringLiteral(
        "This data has been synchronized before on this system.\n\n"
        "Enabling the Smart Delete feature will prevent deleted records from reappearing in both databases.\n"
        "Would you like to enable Smart Delete?");
}
inline QString identical()
{
    return QStringLiteral("Database's are Identical");
}
// The pairs an analysis found exactly as their last complete sync left them.
inline QString pairsUnchanged(const QStringList& captions)
{
    return captions.join(QStringLiteral(", "))
        + QStringLiteral(": both files unchanged since the last synchronization; their records were not read.");
}
// Beside Synchronize: the conflict rows nobody decided yet.
inline QString undecidedConflictCount(int count)
{
    return count == 1 ? QStringLiteral("1 conflict undecided") : QStringLiteral("%1 conflicts undecided").arg(count);
}
// Synchronize with conflicts nobody decided: Yes lets the newer side's
// value win, No (the default) leaves those records as they are.
inline QString undecidedConflictsQuestion(int count)
{
    const QString what = count == 1
        ? QStringLiteral("1 record was changed differently on both sides, and no side was chosen for it.")
        : QStringLiteral("%1 records were changed differently on both sides, and no side was chosen for them.")
              .arg(count);
    return what
        + QStringLiteral("\n\nLet the newer side's value win?\n"
                         "No leaves those records as they are on both sides; the other records are synchronized.");
}
inline QString sameFolders()
{
    return QStringLiteral("The Primary Folder and the Secondary Folder MUST be different from one another!");
}
inline QString noPrimaryDataFiles()
{
    return QStringLiteral("There are no data files located in the Primary Folder location.");
}
// A folder named on the first page that is not there.
inline QString primaryFolderMissing(const QString& path)
{
    return QStringLiteral("The Primary Folder %1 does not exist.").arg(path);
}
inline QString secondaryFolderMissing(const QString& path)
{
    return QStringLiteral("The Secondary Folder %1 does not exist.\nNothing was opened; check the folder, "
                          "then click NEXT again.")
        .arg(path);
}
inline QString noDataSelections()
{
    return QStringLiteral(
        "No Data Selections have been made!\nPlease select one or more databases then click NEXT to continue.");
}
// The recovery journal could not keep what a sync would replace.
inline QString noJournal(const QString& why)
{
    const QString text = QStringLiteral("The recovery journal could not be written, so no record was changed.");
    return why.isEmpty() ? text : text + QLatin1Char('\n') + why;
}
inline QString changesOverwritten(std::int64_t count, std::int64_t run)
{
    return QStringLiteral("This synchronization overwrote %1 version(s) that may hold an edit (the other side of a "
                          "conflict, an older copy, or a record the pair's state does not know); each is kept in the "
                          "history: corvane-cli show %2")
        .arg(count)
        .arg(run);
}
inline QString nothingToUndo()
{
    return QStringLiteral("No synchronisation has been journalled yet, so there is nothing to undo.");
}
// A scan that stopped before the end of a database.
inline QString leftOutOfAnalysis(const QString& caption, bool primarySide)
{
    return QStringLiteral("The %1 data in the %2 could not be read completely; it is left out of this analysis.")
        .arg(caption, primarySide ? QStringLiteral("Primary Folder") : QStringLiteral("Secondary Folder"));
}
// The repacked copy of a backup could not be returned to its place, and
// why, where known (the disk, the server's reply).
inline QString writeBackFailed(const QString& caption, const QString& why = QString())
{
    const QString text = QStringLiteral("The synchronized %1 could not be written back to the Secondary Folder; "
                                        "its backup there is unchanged and the pair is not marked as synchronized.")
                             .arg(caption);
    return why.isEmpty() ? text : text + QLatin1Char('\n') + why;
}
inline QString ftpPasswordCannotBeKept()
{
    return QStringLiteral("No keyring can be reached, so the FTP password cannot be kept: "
                          "it will be forgotten when Corvane closes.");
}
inline QString syncFileMissing(const QString& path)
{
    return QStringLiteral("The settings file %1 could not be found.").arg(path);
}
// A settings file that cannot be a job: what is wrong with it ("is not
// text ...", "has no Primary Folder entry ...").
inline QString syncFileNotAJob(const QString& path, const QString& fault)
{
    return QStringLiteral("The settings file %1 %2; nothing was loaded from it.").arg(path, fault);
}
// Words of the command line that name no .sync file and are not AUTORUN
// (an unquoted path with blanks comes apart into such words).
inline QString commandLineWordsLeftOut(const QStringList& words, bool autoRunAsked)
{
    QString text = QStringLiteral("These words of the command line were left out: \"%1\".")
                       .arg(words.join(QStringLiteral("\", \"")));
    if (autoRunAsked)
        text += QStringLiteral("\nNothing runs unattended from a command line that was not understood in full.");
    return text;
}
inline QString syncFileNotSaved(const QString& path)
{
    return QStringLiteral("The settings could not be saved to %1.").arg(path);
}
// A settings file that is not a regular file or cannot be read (the problem
// names it and says what it is).
inline QString settingsUnreadable(const QString& problem)
{
    return QStringLiteral("%1; it is left as it is, and the settings in it are neither read nor saved.").arg(problem);
}
// The pair's last-sync date could not be stored (the problem names the file).
inline QString lastSyncNotSaved(const QString& caption, const QString& problem)
{
    const QString text = QStringLiteral("The date of this synchronization of the %1 data could not be written to the "
                                        "settings file; Corvane keeps it with the pair's record state, but other "
                                        "programs reading the settings file see the date before.")
                             .arg(caption);
    return problem.isEmpty() ? text : text + QLatin1Char('\n') + problem + QLatin1Char('.');
}
// A database whose batch of changes could not begin or commit (why: the
// engine's reason, "the file is in use by another program").
inline QString changesNotMade(const QString& file, const QString& caption, const QString& why)
{
    return QStringLiteral("No change was made to %1 (the %2 data): %3; the pair is not marked as synchronised.")
        .arg(file, caption, why);
}
inline QString noTempFolder()
{
    return QStringLiteral("No temporary folder could be created, so backup files cannot be used.");
}

} // namespace corvane::WizardMessages
