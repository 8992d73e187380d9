#pragma once

// The real side of the model test: a number of computers, each with its own
// primary folder of live files and its own settings, record state and
// journal (its own HOME and XDG folders), all synchronising with one shared
// secondary: a folder of live files or a folder of backup files. Only the
// Appointments data set takes part. Records are read and written directly
// through the record engine, as the personal-information manager would, and
// the real corvane-cli runs in a child process with the computer's
// environment.

#include "engine/EngineTypes.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace corvane::test::model {

enum class SecondaryKind { LiveFolder, BackupFolder };

// One record as a database holds it.
struct StoredRecord {
    std::string stamp; // field LastModified, as text
    std::string text; // field Text: the version's name ("v12")
    std::string note; // field Location: the name of its own version ("w7")
    RecordData data; // the whole record, for comparing contents
};
using Contents = std::map<std::string, StoredRecord>;

struct ProgramResult {
    int exitCode = -1; // -1: crashed or did not end
    std::string out;
    std::string err;
    std::string output() const { return "--- stdout\n" + out + "--- stderr\n" + err; }
};

// One journal entry as `corvane-cli show` lists it.
struct ListedChange {
    std::string side; // "primary" or "secondary"
    std::string change; // "overwritten", "deleted", "created"
    std::string key;
    auto operator<=>(const ListedChange&) const = default;
};

// An exclusive writer lock on a database's companion file, as another
// program holding the database open for writing keeps it.
class HeldLock {
public:
    explicit HeldLock(const QString& companion);
    ~HeldLock();
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

class ModelWorld {
public:
    ModelWorld(const QString& root, int computers, SecondaryKind kind, const QString& program);

    int computers() const { return computers_; }
    SecondaryKind kind() const { return kind_; }
    // "P1".."Pn" and "S".
    std::vector<std::string> databaseNames() const;
    static std::string primaryName(int computer) { return "P" + std::to_string(computer); }

    // Creates every primary (empty, identity of its own) and the secondary.
    void create();

    // The database's records; for the backup secondary, those of its backup.
    Contents read(const std::string& database) const;
    // Person edits of a live database (a primary, or a live secondary).
    void put(const std::string& database, const std::string& key, const std::string& stamp, const std::string& text,
        const std::string& note);
    void remove(const std::string& database, const std::string& key);

    // Copies a side's files aside; answers the snapshot's number for that side.
    int snapshot(const std::string& database);
    int snapshotCount(const std::string& database) const;
    // Puts a snapshot's files back in place of the side's.
    void restore(const std::string& database, int snapshot);
    // Deletes the computer's record-state file (and its companions).
    void loseState(int computer);
    // Sets computer `to` up anew, as a person sets up a second computer: no
    // settings, state or journal, and its primary folder a copy of `from`'s.
    void cloneComputer(int to, int from);

    // A lock on the database's companion, as the engine's writer lock takes it.
    std::unique_ptr<HeldLock> lock(const std::string& database) const;

    // corvane-cli with the computer's environment, no terminal.
    ProgramResult cli(int computer, const QStringList& arguments) const;
    // corvane-cli run of the computer's primary against the secondary.
    ProgramResult run(int computer, const QStringList& options) const;

    // The journal's latest run of the computer (0 when none) and its changes.
    std::int64_t lastJournalRun(int computer, std::vector<ListedChange>& changes, std::string& listing) const;
    // The run numbers `corvane-cli history` lists.
    std::vector<std::int64_t> journalRuns(int computer) const;

private:
    QString folderOf(const std::string& database) const;
    QString liveFileOf(const std::string& database) const;
    QString computerRoot(int computer) const;
    // The files a snapshot keeps of the side.
    QStringList sideFiles(const std::string& database) const;

    QString root_;
    int computers_;
    SecondaryKind kind_;
    QString program_;
    std::map<std::string, int> snapshots_;
};

} // namespace corvane::test::model
