#pragma once

#include "engine/SqlStatement.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane {

// What a run did to one record.
enum class JournalChange { Overwritten, Deleted, Created };

// One database of a pair as the journal names it.
struct JournalDatabase {
    QString identity; // the database's "ID"
    QString file; // its file as the run saw it (a live file, or a backup file's name)
    QString pairSection; // "primary-identity@secondary-identity": the pair's settings section
    bool fromBackup = false; // the run changed a temporary copy unpacked from a backup file
};

// A record as it was before a run changed it, and a digest of how the run
// left it.
// A pair's record state for one record as it stood before a run overwrote
// the record: what an undo that puts the record back gives back to the
// state, so that the record's next conflict merges against its base.
struct StateBefore {
    double stamp = 0;
    std::uint64_t digest = 0;
    std::optional<std::string> base; // the base version, where the state kept it
};

struct JournalEntry {
    std::int64_t run = 0;
    int dataSet = 0; // 1..3
    QString caption; // "Appointments", ...
    bool secondary = false; // the side that was changed
    JournalDatabase database;
    std::string key;
    JournalChange change = JournalChange::Overwritten;
    std::optional<std::string> before; // the raw record before; none for Created
    std::optional<std::uint64_t> afterDigest; // recordDigest of what the run wrote; none for Deleted
    // Overwritten only, and only where the pair's state could be trusted.
    std::optional<StateBefore> stateBefore;
};

// One run of a sync: the number it is known by (1, 2, 3, ... in the order
// the runs began), when, which job or pair, its outcome and counts.
struct JournalRun {
    std::int64_t number = 0;
    QString started; // UTC, "yyyy-MM-dd hh:mm:ss"
    QString job; // the job file, or "primary -> secondary"
    QString outcome; // "running" until it ends: a run killed midway stays so
    std::int64_t overwritten = 0;
    std::int64_t deleted = 0;
    std::int64_t created = 0;
};

// The recovery journal: every record a sync overwrites, deletes or creates,
// kept as it was, so a run can be looked at and undone later. It lives in
// the state folder (owner-only, since it holds the records themselves) as a
// SQLite file. A run's changes are committed here before any database's
// batch commits: a run killed at any moment has its changes journalled or
// not made at all.
class RecoveryJournal {
public:
    // Opens (creating) the journal; nullptr with error set when it cannot.
    static std::unique_ptr<RecoveryJournal> open(QString& error);
    // The journal's file in the state folder; empty when there is no state folder.
    static QString defaultPath();
    // A journal found damaged, or another program's file under its name, is
    // set aside (setAsidePath) and a new one made.
    static std::unique_ptr<RecoveryJournal> openAt(const QString& path, QString& error);
    ~RecoveryJournal();
    RecoveryJournal(const RecoveryJournal&) = delete;
    RecoveryJournal& operator=(const RecoveryJournal&) = delete;

    // Where the file found at the journal's place was moved to, because it
    // was damaged or another program's; empty when it was the journal.
    const QString& setAsidePath() const { return setAside_; }
    // Why the last call that failed could not write: "the disk holding ...
    // is full", or SQLite's words.
    QString problem() const;

    // Drops runs beyond both limits: more than keepRuns back and older than keepDays.
    bool prune(int keepRuns, int keepDays);

    // A new run, committed at once as "running"; 0 when it could not be written.
    std::int64_t beginRun(const QString& job);
    bool finishRun(std::int64_t run, const QString& outcome);

    // Changes are recorded inside one transaction, committed by commitChanges().
    bool beginChanges();
    // The change's number in the journal; 0 when it could not be recorded.
    std::int64_t record(const JournalEntry& entry);
    // A recorded change that did not happen after all (its write failed):
    // the journal keeps only what reached the database.
    bool drop(std::int64_t change);
    // The sync mark a run writes into both databases of a pair, kept with
    // the run's changes (so on disk before the databases take it), and
    // whether that run trusted the pair's history.
    bool recordMark(std::int64_t run, const QString& pairSection, const std::string& mark, bool historyTrusted);
    // The latest run that wrote mark into the pair (only among runs that
    // trusted its history, where historyTrustedOnly); nullopt for none (or a
    // run pruned since).
    std::optional<std::int64_t> runOfMark(const QString& pairSection, const std::string& mark, bool historyTrustedOnly);
    // Whether a side carrying sideMark, where the pair's state recorded
    // stateMark, was marked by a later sync of the pair that did not finish
    // (its batches went in, the state did not) and trusted the pair's
    // history: then it is still the copy the state speaks of, plus that
    // sync's journalled changes. A mark of an earlier sync, of one that
    // found a side restored or replaced (the restored copy is what it wrote
    // into), one never journalled here, or any mark where the state's own is
    // not in the journal (pruned, the journal new) is another copy.
    bool markWrittenSince(const QString& pairSection, const std::string& sideMark, const std::string& stateMark);
    // Marks a run that changed nothing took as its pairs' own (pair section,
    // mark), noted at the newest run: from now on only a mark written by a
    // later run counts as written since. Does nothing in a journal without
    // runs (no mark can then be later).
    bool adoptMarks(const std::vector<std::pair<QString, std::string>>& marks);
    // Whether a sync of the pair ever replaced or deleted this very version
    // of a record (its digest): a version that comes back after that is an
    // older copy, not an edit. An undo's changes do not count: the version
    // an undo took out of one side is still the newest on the other.
    bool replacedBefore(const QString& pairSection, int dataSet, const std::string& key, std::uint64_t digest);
    bool commitChanges();
    void rollbackChanges();
    // A database's batch that was rolled back: its entries did not happen.
    bool forget(std::int64_t run, int dataSet, bool secondary);

    std::vector<JournalRun> runs();
    std::optional<JournalRun> run(std::int64_t number);
    std::vector<JournalEntry> entries(std::int64_t run);

private:
    RecoveryJournal(sqlite3* db, QString path);
    // Opens the file at path as the journal; rc is SQLite's answer.
    static std::unique_ptr<RecoveryJournal> openFile(const QString& path, QString& error, int& rc);
    bool exec(const char* sql);
    bool migrate();
    // The id of the entry's side in this run, made on first use.
    std::int64_t sideOf(const JournalEntry& entry);
    bool updateCounts(std::int64_t run);

    sqlite3* db_ = nullptr;
    QString path_;
    QString setAside_;
    engine::SqlStatement insert_; // prepared at the first use, then reused
    engine::SqlStatement insertSide_;
    std::vector<std::pair<JournalEntry, std::int64_t>> sides_; // made so far, with their ids
    std::int64_t changesBefore_ = 0; // rows changed by the connection before the run's changes
};

// "overwritten", "deleted", "created".
QString journalChangeText(JournalChange change);

// The journal's keep setting: the last SettingsKeys::JournalKeepRuns runs or
// SettingsKeys::JournalKeepDays days, whichever keeps more.
constexpr int DefaultJournalKeepRuns = 50;
constexpr int DefaultJournalKeepDays = 90;

} // namespace corvane
