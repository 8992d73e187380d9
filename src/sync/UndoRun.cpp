#include "sync/UndoRun.h"

#include "database/DataSetTable.h"
#include "database/RecordCellText.h"
#include "database/RecordDigest.h"
#include "database/SyncMark.h"
#include "engine/RecordEngine.h"
#include "settings/SettingsKeys.h"
#include "sync/RecordState.h"

#include <QFileInfo>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace corvane {

namespace {

std::optional<RecordData> currentRecord(RecordEngine& engine, EngineHandle handle, const std::string& key, bool& ok)
{
    std::string searchKey = key;
    std::string recordKey;
    RecordData data;
    const EngineResult result = engine.VmxGet(handle, 0, Vmx::GetEqual, searchKey, std::string(), recordKey, data);
    ok = result == Vmx::Ok || result == Vmx::NotFound;
    if (result != Vmx::Ok)
        return std::nullopt;
    return data;
}

std::optional<std::uint64_t> digestOf(const std::optional<RecordData>& record)
{
    return record ? std::optional(recordDigest(*record)) : std::nullopt;
}

// What to do with an entry given the record as it is now.
UndoAction actionFor(const JournalEntry& entry, const std::optional<RecordData>& now)
{
    if (digestOf(now) == entry.afterDigest)
        return entry.before ? UndoAction::Restore : UndoAction::Remove;
    if (now == entry.before)
        return UndoAction::AlreadyUndone;
    return UndoAction::ChangedSince;
}

// One database the run changed, with its entries (newest last).
struct DatabaseEntries {
    JournalDatabase database;
    std::vector<JournalEntry> entries;
    bool secondary() const { return !entries.empty() && entries.front().secondary; }
};

// A sync mark of each side an undo changes, by pair section and side
// (true: secondary).
using NewMarks = std::map<std::pair<QString, bool>, std::string>;

class DatabaseUndo {
public:
    DatabaseUndo(RecordEngine& engine, RecoveryJournal& journal, UndoOutcome& outcome, bool dryRun,
        BackupCopies* backups, const NewMarks& marks, const NewMarks& stateMarks)
        : engine_(engine)
        , journal_(journal)
        , outcome_(outcome)
        , dryRun_(dryRun)
        , backups_(backups)
        , marks_(marks)
        , stateMarks_(stateMarks)
    {
    }

    // True when the database took every change it needed (or needed none).
    bool undo(const DatabaseEntries& target)
    {
        QString file = target.database.file;
        if (target.database.fromBackup) {
            QString why = QStringLiteral("kept in a backup file that this undo cannot reach");
            file = backups_ && !target.entries.empty()
                ? backups_->unpack(target.database.file, target.entries.front().dataSet, why)
                : QString();
            if (file.isEmpty())
                return unreachable(target, why);
        }
        EngineHandle handle = 0;
        const std::string path = file.toStdString();
        if (engine_.VmxOpen(path, 0, dryRun_ ? Vmx::OpenReadOnly : Vmx::OpenReadWrite, handle) != Vmx::Ok)
            return unreachable(target, QStringLiteral("the file could not be opened"));
        std::string identity;
        if (engine_.VmxReadDict(handle, "ID", identity, Vmx::DictExact) != Vmx::Ok
            || QString::fromStdString(identity) != target.database.identity) {
            engine_.VmxClose(handle);
            return unreachable(target, QStringLiteral("the file holds another database now"));
        }
        const bool ok = dryRun_ ? plan(handle, target) : apply(handle, target, file);
        engine_.VmxClose(handle);
        return ok;
    }

private:
    bool unreachable(const DatabaseEntries& target, const QString& why)
    {
        for (const JournalEntry& entry : target.entries)
            outcome_.items.push_back(UndoItem { entry, UndoAction::Unreachable, why });
        outcome_.errors << target.database.file + QStringLiteral(": ") + why;
        return false;
    }

    // The latest entry per key decides: a record changed twice in one run
    // is put back as the run first found it.
    bool plan(EngineHandle handle, const DatabaseEntries& target)
    {
        for (const JournalEntry& entry : target.entries) {
            bool ok = false;
            const std::optional<RecordData> now = currentRecord(engine_, handle, entry.key, ok);
            if (!ok)
                return unreachableEntry(entry);
            outcome_.items.push_back(UndoItem { entry, actionFor(entry, now), QString(), now });
            count(outcome_.items.back().action);
        }
        return true;
    }

    bool apply(EngineHandle handle, const DatabaseEntries& target, const QString& file)
    {
        if (!journal_.beginChanges())
            return unreachable(target, QStringLiteral("the recovery journal could not be written"));
        if (engine_.VmxBeginBatch(handle) != Vmx::Ok) {
            journal_.rollbackChanges();
            return unreachable(target, QStringLiteral("the file could not be written"));
        }
        const std::size_t first = outcome_.items.size();
        bool ok = true;
        for (const JournalEntry& entry : target.entries) {
            bool read = false;
            const std::optional<RecordData> now = currentRecord(engine_, handle, entry.key, read);
            const UndoAction action = read ? actionFor(entry, now) : UndoAction::Unreachable;
            outcome_.items.push_back(UndoItem { entry, action, read ? QString() : QStringLiteral("unreadable"), now });
            if (action != UndoAction::Restore && action != UndoAction::Remove) {
                ok = ok && read;
                continue;
            }
            // The undo is journalled as a run of its own, before its batch commits.
            JournalEntry undone = entry;
            undone.run = outcome_.undoRun;
            undone.before = now;
            undone.afterDigest = digestOf(entry.before);
            undone.change = !now ? JournalChange::Created
                : !entry.before  ? JournalChange::Deleted
                                 : JournalChange::Overwritten;
            const EngineResult written = entry.before
                ? engine_.VmxPut(handle, entry.key, *entry.before, Vmx::PutAddOrReplace)
                : engine_.VmxDelete(handle, entry.key);
            ok = ok && written == Vmx::Ok && journal_.record(undone) != 0;
        }
        ok = ok && (!changedAny(first) || remark(handle, target));
        // What the undo replaces is journalled before its batch commits.
        const bool journalled = ok && journal_.commitChanges();
        if (!ok)
            journal_.rollbackChanges();
        QString why = QStringLiteral("the file could not be written");
        if (journalled && engine_.VmxCommitBatch(handle) == Vmx::Ok && packedBack(target, file, first, why)) {
            for (std::size_t i = first; i < outcome_.items.size(); ++i)
                count(outcome_.items[i].action);
            return true;
        }
        engine_.VmxRollbackBatch(handle);
        if (journalled && !target.entries.empty())
            journal_.forget(outcome_.undoRun, target.entries.front().dataSet, target.entries.front().secondary);
        for (std::size_t i = first; i < outcome_.items.size(); ++i)
            if (outcome_.items[i].action == UndoAction::Restore || outcome_.items[i].action == UndoAction::Remove)
                outcome_.items[i] = UndoItem { outcome_.items[i].entry, UndoAction::Unreachable, why };
        outcome_.errors << target.database.file + QStringLiteral(": ") + why
                + QStringLiteral("; nothing of it was undone");
        return false;
    }

    bool changedAny(std::size_t first) const
    {
        return std::any_of(outcome_.items.begin() + static_cast<std::ptrdiff_t>(first), outcome_.items.end(),
            [](const UndoItem& item) {
                return item.action == UndoAction::Restore || item.action == UndoAction::Remove;
            });
    }

    // Changed by the undo, the database is no longer the copy that any
    // pair's last sync saw: every pair's mark in it is replaced, so that the
    // next sync of each (another computer's too) deletes nothing on its
    // account. The undone pair's side takes the mark its state now holds,
    // but only where it was the state's copy until now: an undo never makes
    // a side restored from an older copy look like the one synchronised.
    bool remark(EngineHandle handle, const DatabaseEntries& target)
    {
        const QString& section = target.database.pairSection;
        const std::string own = syncMarkEntry(section);
        std::string current;
        if (!replaceOtherSyncMarks(engine_, handle, own, &current))
            return false;
        const auto side = std::make_pair(section, target.secondary());
        const auto mark = marks_.find(side);
        if (mark == marks_.end())
            return true;
        const auto stateMark = stateMarks_.find(side);
        const bool stateCopy = stateMark != stateMarks_.end() && !current.empty()
            && (current == stateMark->second || journal_.markWrittenSince(section, current, stateMark->second));
        return engine_.VmxWriteDict(handle, own, stateCopy ? mark->second : newSyncMark()) == Vmx::Ok;
    }

    // A copy unpacked from a backup goes back into it once changed; a live
    // file is done with its commit.
    bool packedBack(const DatabaseEntries& target, const QString& file, std::size_t first, QString& why)
    {
        if (!target.database.fromBackup)
            return true;
        return !changedAny(first) || backups_->pack(file, target.database.file, target.entries.front().dataSet, why);
    }

    bool unreachableEntry(const JournalEntry& entry)
    {
        outcome_.items.push_back(UndoItem { entry, UndoAction::Unreachable, QStringLiteral("unreadable") });
        outcome_.errors << entry.database.file + QStringLiteral(": a record could not be read");
        return false;
    }

    void count(UndoAction action)
    {
        if (action == UndoAction::Restore)
            ++outcome_.restored;
        else if (action == UndoAction::Remove)
            ++outcome_.removed;
    }

    RecordEngine& engine_;
    RecoveryJournal& journal_;
    UndoOutcome& outcome_;
    bool dryRun_;
    BackupCopies* backups_;
    const NewMarks& marks_;
    const NewMarks& stateMarks_; // what the pairs' states said before the undo
};

// The run's entries by database, each database's newest first so that a
// record changed twice ends as the run first found it.
std::vector<DatabaseEntries> byDatabase(std::vector<JournalEntry> entries)
{
    std::vector<DatabaseEntries> databases;
    std::map<std::pair<QString, QString>, std::size_t> index;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const auto name = std::make_pair(it->database.file, it->database.identity);
        auto [found, inserted] = index.try_emplace(name, databases.size());
        if (inserted)
            databases.push_back(DatabaseEntries { it->database, {} });
        databases[found->second].entries.push_back(std::move(*it));
    }
    return databases;
}

// The marks the pairs' states hold for the sides the run changed, before
// the undo changes anything.
NewMarks stateMarksFor(const NewMarks& sides, RecordStateStore& states)
{
    NewMarks marks;
    for (const auto& [side, unused] : sides) {
        if (const std::optional<PairState> state = states.load(side.first, true))
            marks[side] = side.second ? state->secondaryMark() : state->primaryMark();
    }
    return marks;
}

// A new mark for each side the run changed.
NewMarks newMarksFor(const std::vector<JournalEntry>& entries)
{
    NewMarks marks;
    for (const JournalEntry& entry : entries)
        if (!entry.database.pairSection.isEmpty())
            marks.try_emplace({ entry.database.pairSection, entry.secondary }, newSyncMark());
    return marks;
}

// Drops every record the run changed from its pair's state and gives the
// sides the undo changes their new marks, in one transaction; false when the
// state could not be written. A record the run only overwrote, where the
// journal kept the pair's state for it from before the run, gets that state
// back instead: the undo puts back the versions the sides held then.
bool forgetRecords(const std::vector<JournalEntry>& entries, const NewMarks& marks, RecordStateStore& states)
{
    struct Pair {
        PairStateKeys keys;
        std::map<std::string, std::optional<RestoredRecord>> records; // nullopt: dropped
    };
    std::map<QString, Pair> pairsBySection;
    for (const JournalEntry& entry : entries) {
        if (entry.database.pairSection.isEmpty() || entry.dataSet < 1 || entry.dataSet > DataSetTable::RowCount)
            continue;
        Pair& pair = pairsBySection[entry.database.pairSection];
        pair.keys.section = entry.database.pairSection;
        (entry.secondary ? pair.keys.secondaryMark : pair.keys.primaryMark)
            = marks.at({ pair.keys.section, entry.secondary });
        const std::string key = recordCellText(entry.dataSet, entry.key);
        std::optional<RestoredRecord> restored;
        if (entry.change == JournalChange::Overwritten && entry.stateBefore && entry.afterDigest)
            restored = RestoredRecord { key, entry.stateBefore->stamp, entry.stateBefore->digest,
                entry.stateBefore->base, *entry.afterDigest };
        // A merge overwrote both sides with the same state before; any other
        // change of the record drops it.
        const auto [found, inserted] = pair.records.try_emplace(key, restored);
        if (!inserted && (!restored || !found->second))
            found->second.reset();
    }
    if (pairsBySection.empty())
        return true;
    std::vector<PairStateKeys> pairs;
    for (auto& [section, pair] : pairsBySection) {
        for (auto& [key, restored] : pair.records) {
            if (restored)
                pair.keys.restored.push_back(std::move(*restored));
            else
                pair.keys.keys.push_back(key);
        }
        pairs.push_back(std::move(pair.keys));
    }
    // A state that is not there has nothing to forget: the next sync of
    // its pairs deletes nothing anyway.
    if (states.opened() == RecordStateStore::Opened::Created || states.opened() == RecordStateStore::Opened::Replaced)
        return true;
    return states.forgetRecords(pairs);
}

} // namespace

UndoOutcome undoJournalRun(RecordEngine& engine, SettingsStore& settings, RecoveryJournal& journal, std::int64_t run,
    bool dryRun, BackupCopies* backups, RecordStateStore* states)
{
    UndoOutcome outcome;
    const std::optional<JournalRun> undone = journal.run(run);
    if (!undone) {
        outcome.complete = false;
        outcome.errors << QStringLiteral("There is no run %1 in the journal.").arg(run);
        return outcome;
    }
    if (!dryRun) {
        outcome.undoRun = journal.beginRun(QStringLiteral("undo of run %1 (%2)").arg(run).arg(undone->job));
        if (outcome.undoRun == 0) {
            outcome.complete = false;
            outcome.errors << QStringLiteral("The recovery journal could not be written, so nothing was undone.");
            return outcome;
        }
    }

    std::vector<JournalEntry> entries = journal.entries(run);
    // The records the undo may touch leave their pairs' states before any of
    // them changes: the two sides no longer hold them as the state says, and
    // a later Smart Delete would take a record put back on one side for one
    // deleted on the other. Out of the state, they are copied at the next
    // sync, never deleted. Where the state cannot be written, the pairs are
    // marked as never synchronised instead: the next sync deletes nothing.
    // The new marks are journalled with the undo first: a side found later
    // with a mark from before the undo is then known for an older copy.
    std::unique_ptr<RecordStateStore> ownStates;
    if (!states && !dryRun) {
        ownStates = std::make_unique<RecordStateStore>(recordStateFile());
        states = ownStates.get();
    }
    const NewMarks marks = dryRun ? NewMarks {} : newMarksFor(entries);
    const NewMarks stateMarks = dryRun ? NewMarks {} : stateMarksFor(marks, *states);
    bool forgotten = true;
    for (const auto& [side, mark] : marks)
        forgotten = journal.recordMark(outcome.undoRun, side.first, mark, true) && forgotten;
    forgotten = dryRun || (forgotten && forgetRecords(entries, marks, *states));
    std::set<QString> touchedPairs;
    DatabaseUndo undo(engine, journal, outcome, dryRun, backups, marks, stateMarks);
    for (const DatabaseEntries& database : byDatabase(std::move(entries))) {
        if (!undo.undo(database))
            outcome.complete = false;
        touchedPairs.insert(database.database.pairSection);
    }
    if (dryRun)
        return outcome;

    // Without the state's word, only a cleared date keeps the next Smart
    // Delete from taking what the undo brought back for deleted.
    for (const QString& section : touchedPairs) {
        if (forgotten || section.isEmpty()
            || writeSetting(settings, SettingsKeys::LastSync(section), QStringLiteral("0")))
            continue;
        outcome.complete = false;
        outcome.errors << QStringLiteral("The date of the last synchronization could not be cleared: %1.")
                              .arg(settings.takeProblems().join(QStringLiteral("; ")));
    }
    journal.finishRun(outcome.undoRun, outcome.complete ? QStringLiteral("undo") : QStringLiteral("undo, incomplete"));
    return outcome;
}

} // namespace corvane
