/*
 * Carries out the journal commands: it opens the recovery journal once, warns on standard error
 * when the journal was set aside, and passes the request to history, show or undo, each of which
 * returns the exit code. A run is named by its number or by "last", resolved against the journal's
 * own list. Each entry prints as one aligned row, and undo puts what it did to that record in
 * front of the row. Undo makes its own engine, settings and backup copies for undoJournalRun.
 */
#include "CliHistory.h"

#include "CliRun.h"

#include "app/BackupUndoCopies.h"
#include "app/RecordStateMessages.h"
#include "engine/RecordEngine.h"
#include "settings/IniSettingsStore.h"
#include "sync/RecoveryJournal.h"
#include "sync/UndoRun.h"

#include <iomanip>
#include <iostream>

namespace corvane::cli {

namespace {

QString sideName(const JournalEntry& entry)
{
    return entry.secondary ? QStringLiteral("secondary") : QStringLiteral("primary");
}

// "3" or "last"; nullopt (with a message) for anything else.
std::optional<std::int64_t> runNumber(RecoveryJournal& journal, const QString& name)
{
    // "last" is whichever run runs() lists last; an empty journal has none, so the command fails
    // here.
    if (name == QLatin1String("last")) {
        const std::vector<JournalRun> runs = journal.runs();
        if (!runs.empty())
            return runs.back().number;
        std::cerr << "corvane-cli: the journal holds no run yet" << std::endl;
        return std::nullopt;
    }
    // Any other name must parse whole as a number and name a run the journal holds: "7" passes
    // only if journal.run(7) finds it, while "3x" or "abc" fails the parse and gets the same
    // message.
    bool ok = false;
    const std::int64_t number = name.toLongLong(&ok);
    if (ok && journal.run(number))
        return number;
    std::cerr << "corvane-cli: there is no run " << name.toStdString() << " in the journal (see corvane-cli history)"
              << std::endl;
    return std::nullopt;
}

void printEntry(const JournalEntry& entry, const char* prefix)
{
    // std::left stays set on std::cout; each setw pads only the next field, so caption, side and
    // change fill 13, 10 and 12 columns before the key and the database file.
    std::cout << prefix << std::left << std::setw(13) << entry.caption.toStdString() << std::setw(10)
              << sideName(entry).toStdString() << std::setw(12) << journalChangeText(entry.change).toStdString()
              << entry.key << "  " << entry.database.file.toStdString() << '\n';
}

int history(RecoveryJournal& journal)
{
    const std::vector<JournalRun> runs = journal.runs();
    if (runs.empty()) {
        std::cout << "No synchronisation has been journalled yet.\n";
        return ExitSuccess;
    }
    std::cout << "Run  Started (UTC)        Overwritten  Deleted  Created  Outcome       Job\n";
    for (const JournalRun& run : runs) {
        std::cout << std::left << std::setw(5) << run.number << std::setw(21) << run.started.toStdString()
                  << std::setw(13) << run.overwritten << std::setw(9) << run.deleted << std::setw(9) << run.created
                  << std::setw(14)
                  << (run.outcome == QLatin1String("running") ? "interrupted" : run.outcome.toStdString())
                  << run.job.toStdString() << '\n';
    }
    return ExitSuccess;
}

int show(RecoveryJournal& journal, const QString& name)
{
    const std::optional<std::int64_t> number = runNumber(journal, name);
    if (!number)
        return ExitFailure;
    // runNumber returns only a number that journal.run() found, so the dereference has a run to
    // read.
    const JournalRun run = *journal.run(*number);
    std::cout << "Run " << run.number << ", " << run.started.toStdString() << " UTC: " << run.job.toStdString() << '\n';
    const std::vector<JournalEntry> entries = journal.entries(run.number);
    if (entries.empty())
        std::cout << "It changed no record.\n";
    for (const JournalEntry& entry : entries)
        printEntry(entry, "  ");
    return ExitSuccess;
}

const char* actionText(UndoAction action, bool dryRun)
{
    switch (action) {
    case UndoAction::Restore:
        // The texts share one width so undo's rows line up; the ChangedSince text is longer and
        // shifts its row.
        return dryRun ? "would restore  " : "restored       ";
    case UndoAction::Remove:
        return dryRun ? "would remove   " : "removed        ";
    case UndoAction::AlreadyUndone:
        return "as before      ";
    case UndoAction::ChangedSince:
        return "CHANGED SINCE, left alone: ";
    case UndoAction::Unreachable:
        return "NOT UNDONE:    ";
    }
    return "";
}

int undo(RecoveryJournal& journal, const QString& name, bool dryRun)
{
    const std::optional<std::int64_t> number = runNumber(journal, name);
    if (!number)
        return ExitFailure;
    RecordEngine engine;
    IniSettingsStore settings;
    BackupUndoCopies backups;
    const UndoOutcome outcome = undoJournalRun(engine, settings, journal, *number, dryRun, &backups);
    // Only ChangedSince items are counted here; the restored and removed totals come from the
    // outcome itself.
    std::int64_t leftAlone = 0;
    for (const UndoItem& item : outcome.items) {
        leftAlone += item.action == UndoAction::ChangedSince ? 1 : 0;
        printEntry(item.entry, actionText(item.action, dryRun));
    }
    for (const QString& error : outcome.errors)
        std::cerr << "corvane-cli: " << error.toStdString() << '\n';
    std::cout << (dryRun ? "Dry run: " : "") << outcome.restored << " record(s) " << (dryRun ? "would be " : "")
              << "restored, " << outcome.removed << " " << (dryRun ? "would be " : "") << "removed, " << leftAlone
              << " changed since and left alone.\n";
    // The undo's own run number is reported only for a real undo, and only when the outcome
    // carries a non-zero undoRun.
    if (!dryRun && outcome.undoRun != 0)
        std::cout << "The undo is journalled as run " << outcome.undoRun << ".\n";
    std::cout << std::flush;
    // Success needs outcome.complete, so an incomplete undo fails even when some records were
    // restored.
    return outcome.complete ? ExitSuccess : ExitFailure;
}

} // namespace

int runJournalCommand(const ParsedCommandLine& parsed)
{
    QString error;
    // When open() returns no journal, the text it put in error is the only report of why.
    const std::unique_ptr<RecoveryJournal> journal = RecoveryJournal::open(error);
    if (!journal) {
        std::cerr << "corvane-cli: " << error.toStdString() << std::endl;
        return ExitFailure;
    }
    // A set-aside path is only a warning; the command goes on with the journal that was opened.
    if (!journal->setAsidePath().isEmpty())
        std::cerr << RecordStateMessages::journalSetAside(journal->setAsidePath()).toStdString() << std::endl;
    switch (parsed.request) {
    case CliRequest::Show:
        return show(*journal, parsed.run);
    case CliRequest::Undo:
        return undo(*journal, parsed.run, parsed.dryRun);
    // Every request other than Show and Undo lists the runs.
    default:
        return history(*journal);
    }
}

} // namespace corvane::cli
