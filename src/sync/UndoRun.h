#pragma once

#include "sync/RecoveryJournal.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace corvane {

class RecordEngine;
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
};

struct UndoOutcome {
    std::vector<UndoItem> items;
    std::int64_t restored = 0;
    std::int64_t removed = 0;
    bool complete = true; // every database that needed changes took them
    QStringList errors; // what could not be done, for the person
    std::int64_t undoRun = 0; // the journal's run that holds the undo itself; 0 for a dry run
};

// Undoes a journalled run: each database it changed is opened and, in one
// batch, gets back what the run overwrote or deleted and loses what the run
// created; a record changed again since is left alone and listed. The pairs
// touched are marked as never synchronised, so the next run copies rather
// than deletes. The undo is itself journalled as a run. A dry run opens the
// databases read-only and only says what would be done.
UndoOutcome undoJournalRun(
    RecordEngine& engine, SettingsStore& settings, RecoveryJournal& journal, std::int64_t run, bool dryRun);

} // namespace corvane
