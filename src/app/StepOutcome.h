#pragma once

#include "sync/UndoRun.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace corvane {

// What each step of the wizard did, and why it stopped where it did. Views
// and corvane-cli decide by these, never by a caption or a message's text;
// the messages themselves were shown through UserInterface already.

enum class NextOutcome {
    Opened, // every ticked pair is open and the results page is in front
    SameLocations, // the two locations name one folder
    NoPrimaryData, // the primary folder does not exist or holds no data files
    NoSecondaryFolder, // the secondary location is a local folder that does not exist
    NothingSelected, // no data set left to open: none ticked, or no secondary copy could be made
    AccessDenied, // a password prompt was given up or refused; the wizard has ended
    Cancelled, // the person cancelled while a backup was being fetched; nothing was opened
};

enum class AnalyzeOutcome {
    Cancelled, // the Smart Delete question was cancelled
    Identical, // nothing differs
    Recommendations, // the Details grid holds rows to apply
};

enum class LoadOutcome {
    Loaded, // every value was read; the caption names the file
    BadDataSetValue, // a data-set value is not 0, 1 or 2: the load stopped there
    Missing, // no such file (a message said so); nothing changed
    Unreadable, // not a regular file, too large or unreadable (a message said so); nothing changed
    NotAJob, // empty, not text, or without a folder entry (a message said what); nothing changed
};

enum class SaveOutcome {
    Saved,
    NotWritten, // the file could not be written (a message said so)
};

struct SynchronizeOutcome {
    enum class Status {
        Synchronized, // every row applied and every pair marked as synchronised
        Incomplete, // some rows failed or a backup did not get back (messages said which)
        DryRun, // nothing was written
        Stopped, // it would have cut a data set down and nobody said to go on: nothing was written
    };
    Status status = Status::Synchronized;
    // Details rows that could not be applied; their pairs keep their last-sync stamps.
    std::int64_t failedRows = 0;
    // A repacked backup could not be returned to its place.
    bool writeBackFailed = false;
    // The recovery journal could not be opened or written: nothing was changed.
    bool journalFailed = false;
    // Versions changed since the pair's last sync that the sync overwrote
    // (a conflict's other side, an older copy that may hold an edit), each
    // kept in the journal under run journalRun.
    std::int64_t changesOverwritten = 0;
    std::int64_t journalRun = 0;
};

// Why a ticked data set took no part in a run.
enum class LeftOutReason {
    BackupMissing, // the secondary folder holds no backup file for it
    BackupNotAFile, // something else has the backup's name: a pipe, a device, a folder
    BackupDamaged, // the backup held no readable database
    DownloadFailed, // the backup could not be downloaded from the FTP directory
    LoginRefused, // the server refused the login, so no backup could be downloaded
    DatabaseUnreadable, // a database could not be read to the end
    DatabaseNotOpened, // a database is not a file, is in use by another program, damaged, ...
    UploadDeclined, // the FTP directory has no backup, and the person declined to upload one
    TempCopyFailed, // the backup could not be copied into the temporary folder (no room, ...)
    WrongDataSet, // a file under the data set's name holds another data set's records
};

// A ticked data set that Next or Analyze left out; the others went on.
struct LeftOutDataSet {
    int row = 0; // 1..3
    QString caption; // "Appointments", ...
    LeftOutReason reason = LeftOutReason::BackupMissing;
    QString detail; // the file or side concerned, for the person
};

// "backup file missing", ... : the reason in a few words.
inline QString leftOutReasonText(LeftOutReason reason)
{
    switch (reason) {
    case LeftOutReason::BackupMissing:
        return QStringLiteral("backup file missing");
    case LeftOutReason::BackupNotAFile:
        return QStringLiteral("backup is not a regular file");
    case LeftOutReason::BackupDamaged:
        return QStringLiteral("backup file damaged");
    case LeftOutReason::DownloadFailed:
        return QStringLiteral("download failed");
    case LeftOutReason::LoginRefused:
        return QStringLiteral("the server refused the login");
    case LeftOutReason::DatabaseUnreadable:
        return QStringLiteral("database could not be read completely");
    case LeftOutReason::DatabaseNotOpened:
        return QStringLiteral("database could not be opened");
    case LeftOutReason::UploadDeclined:
        return QStringLiteral("no backup on the server, and uploading one was declined");
    case LeftOutReason::TempCopyFailed:
        return QStringLiteral("backup could not be copied into the temporary folder");
    case LeftOutReason::WrongDataSet:
        return QStringLiteral("file holds another data set");
    }
    return QString();
}

// What File > Undo Last Synchronization would do: the latest journalled
// synchronisation (an undo is not one) and, as a dry run, what undoing it
// would restore, remove and leave alone.
struct UndoPreview {
    std::optional<JournalRun> run; // none: nothing to undo, or the journal could not be read
    UndoOutcome plan;
    QString error; // why there is no run, for the person
};

} // namespace corvane
