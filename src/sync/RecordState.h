#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace corvane {

// One record both sides of a pair held, equal, when the pair was last
// synchronised: its key (type letter and key, as in the Details grid), its
// stamp as a number of days and the digest of its data.
struct StateEntry {
    std::string key;
    double stamp = 0;
    std::uint64_t digest = 0;
};

// Reads a stamp text as days whichever decimal separator it was written with
// ('.' or ','), so a state compares with stamps whatever the locale of the
// run that wrote them; nullopt when the text is no stamp.
std::optional<double> stampDays(std::string_view text);

// The record state of one pair: the keys both sides held at its last sync,
// and the sync mark (database/SyncMark.h) each side carried then; a mark is
// empty when that side carried none (a state kept by an older version).
class PairState {
public:
    PairState() = default;
    explicit PairState(std::vector<StateEntry> entries, std::string primaryMark = {}, std::string secondaryMark = {});

    // nullptr when the key was not on both sides at the last sync.
    const StateEntry* find(std::string_view key) const;
    std::size_t size() const { return entries_.size(); }
    const std::vector<StateEntry>& entries() const { return entries_; }
    const std::string& primaryMark() const { return primaryMark_; }
    const std::string& secondaryMark() const { return secondaryMark_; }
    // What identified each side's file when the state was saved
    // (FileFingerprint::text); empty when that was not known.
    const std::string& primaryFile() const { return primaryFile_; }
    const std::string& secondaryFile() const { return secondaryFile_; }
    void setFiles(std::string primaryFile, std::string secondaryFile)
    {
        primaryFile_ = std::move(primaryFile);
        secondaryFile_ = std::move(secondaryFile);
    }
    // The moment of the pair's last complete sync as saved with the state
    // (the settings' LastSync text); empty when none was.
    const std::string& lastSync() const { return lastSync_; }
    void setLastSync(std::string lastSync) { lastSync_ = std::move(lastSync); }

private:
    std::vector<StateEntry> entries_; // sorted by key, bytewise
    std::string primaryMark_;
    std::string secondaryMark_;
    std::string primaryFile_;
    std::string secondaryFile_;
    std::string lastSync_;
};

// The data of the record under a state key ("A1234") as a side holds it
// now; nullopt when it cannot be read.
using RecordReader = std::function<std::optional<std::string>(const std::string& key)>;

// One pair's state to save: its settings section, the entries, the marks
// both sides carry, what identifies each side's file (empty: unknown) and
// the moment of the sync that made it (empty: the saved moment stays).
// readRecord, where given, reads the entries' records from one side, so
// that the state keeps each record's base version for merging.
struct PairStateSave {
    QString section;
    std::vector<StateEntry> entries;
    std::string primaryMark;
    std::string secondaryMark;
    std::string primaryFile = {};
    std::string secondaryFile = {};
    RecordReader readRecord = {};
    std::string lastSync = {};
};

// A record an undo puts back as it was before a run overwrote it, with the
// pair's state for it from before that run.
struct RestoredRecord {
    std::string key; // as in the state
    double stamp = 0;
    std::uint64_t digest = 0;
    std::optional<std::string> base;
    std::uint64_t written = 0; // the digest of what the run wrote
};

// Keys to drop from one pair's state (type letter and key, as in the state),
// the marks its sides now carry (empty: as before), and records to give
// their state from before a run back.
struct PairStateKeys {
    QString section;
    std::vector<std::string> keys;
    std::string primaryMark;
    std::string secondaryMark;
    std::vector<RestoredRecord> restored {};
};

// The record states of every pair, in one SQLite file kept by Corvane outside
// the databases (owner-only). Each pair's state is replaced whole, in one
// transaction, so a reader sees the last complete state or the one before.
// Concurrent runs wait for each other's transactions (busy timeout).
class RecordStateStore {
public:
    enum class Opened {
        Existing, // the file was there and readable
        Created, // there was no file: a new, empty one was made
        Replaced, // the file was damaged or another program's: it was set aside and a new one made
        Unavailable, // no file could be opened or made: no state this run
    };

    explicit RecordStateStore(const QString& path);
    ~RecordStateStore();
    RecordStateStore(const RecordStateStore&) = delete;
    RecordStateStore& operator=(const RecordStateStore&) = delete;

    Opened opened() const { return opened_; }
    // Why the last save (or removal) could not be written: "the disk
    // holding ... is full", SQLite's words; empty after one that was.
    const QString& problem() const { return problem_; }
    // Where a damaged file was moved to (Replaced only).
    const QString& setAsidePath() const { return setAside_; }

    // The pair's state; nullopt when none was ever saved for it, or it
    // cannot be read (opened() then tells whether the file was set aside).
    // marksOnly: the marks and files alone, without reading the records.
    std::optional<PairState> load(const QString& section, bool marksOnly = false);
    // The base version of the record under key: its data as both sides held
    // it at the pair's last sync, when that is the version whose digest the
    // state holds; nullopt when the state keeps none.
    std::optional<std::string> loadBase(const QString& section, const std::string& key, std::uint64_t digest);
    // Replaces the pair's state by entries and marks; false when it could
    // not be saved (the previous state then stays).
    bool save(const QString& section, std::vector<StateEntry> entries, std::string primaryMark = {},
        std::string secondaryMark = {});
    // Replaces the states of several pairs in one transaction (one flush to
    // the disk): all are saved, or none is and the previous ones stay.
    bool saveAll(std::vector<PairStateSave> pairs);
    // Drops keys from the pairs' states and sets the sides' new marks, in
    // one transaction: where the two sides may no longer hold what the
    // state says (an undo put records back or took them out), the next sync
    // copies those records rather than deleting them; the files it changed
    // are read in full. A restored record whose state still holds what its
    // run wrote gets its state from before that run back, base included,
    // so that both sides' later edits merge; one changed by a later run
    // since is dropped. False when it could not be written.
    bool forgetRecords(const std::vector<PairStateKeys>& pairs);

private:
    int openFile(); // SQLite result code
    int addColumns(); // SQLite result code
    // Runs body in one write transaction: committed when body and the
    // commit succeed (body keeps rc at the last SQLite result), rolled back
    // otherwise; a file found damaged is set aside.
    bool inTransaction(const std::function<bool(int& rc)>& body);
    bool savePair(PairStateSave& pair, int& rc);
    void setAsideDamaged();
    void close();

    QString path_;
    QString setAside_;
    QString problem_;
    sqlite3* db_ = nullptr;
    Opened opened_ = Opened::Unavailable;
};

// The record-state file in Corvane's state folder; empty when that folder
// cannot be made.
QString recordStateFile();

} // namespace corvane
