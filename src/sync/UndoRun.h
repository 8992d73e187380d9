#pragma once

#include "sync/RecoveryJournal.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class RecordEngine;
class RecordStateStore;
class SettingsStore;

// What undoing a run does (or would do) with one journalled record.
enum class UndoAction {
    Restore, // put back as the run found it (it overwrote or deleted it)
    Remove, // the run created it: delete it
    AlreadyUndone, // the record is as it was before the run already
    ChangedSince, // changed again after the run: left alone, never overwritten
    Unreachable, // its database cannot be reached or is another database now
};

struct UndoItem {
    JournalEntry entry;
    UndoAction action = UndoAction::Unreachable;
    QString why; // for Unreachable
    // The record as its database held it when the undo was planned or
    // applied, before any change; none where it lacked the record or could
    // not be read.
    std::optional<std::string> now = {};
};

struct UndoOutcome {
    std::vector<UndoItem> items;
    std::int64_t restored = 0;
    std::int64_t removed = 0;
    bool complete = true; // every database that needed changes took them
    QStringList errors; // what could not be done, for the person
    std::int64_t undoRun = 0; // the journal's run that holds the undo itself; 0 for a dry run
};

// Reaches databases a run changed inside backup files: an undo works on a
// live copy unpacked from the backup and, once its batch has committed, the
// copy is packed and put in the backup's place.
class BackupCopies {
public:
    virtual ~BackupCopies() = default;
    // A live copy of data set dataSet's database kept in backupFile; empty,
    // with why, when none can be had.
    virtual QString unpack(const QString& backupFile, int dataSet, QString& why) = 0;
    // Replaces backupFile with the copy, packed; false, with why, when the
    // backup could not be replaced (it then holds what it held).
    virtual bool pack(const QString& copy, const QString& backupFile, int dataSet, QString& why) = 0;
};

// Undoes a journalled run: each database it changed is opened and, in one
// batch, gets back what the run overwrote or deleted and loses what the run
// created; a record changed again since is left alone and listed. First the
// run's records leave their pairs' record states (states; the state file in
// the state folder when null), so the next sync copies them rather than
// deleting any; where that cannot be written, the pairs touched are marked
// as never synchronised instead. The undo is itself journalled as a run. A
// dry run opens the databases read-only and only says what would be done.
// Databases in backup files are reached through backups; without it they
// are listed as unreachable.
UndoOutcome undoJournalRun(RecordEngine& engine, SettingsStore& settings, RecoveryJournal& journal, std::int64_t run,
    bool dryRun, BackupCopies* backups = nullptr, RecordStateStore* states = nullptr);

} // namespace corvane
