#pragma once

// Drives a ModelWorld with operations (seeded random ones, or a replay
// script), keeps the SyncModel up to date with every person action, and
// after every run of corvane-cli checks what it did on disk against the
// model, its journal and its exit code. Ends with the convergence phase:
// every computer runs in turn until all databases hold the same records.

#include "model/ModelOperation.h"
#include "model/ModelWorld.h"
#include "model/SyncModel.h"

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace corvane::test::model {

struct ModelSettings {
    std::uint64_t seed = 1;
    int runs = 25; // corvane-cli runs in the random phase
    int computers = 3;
    int convergenceRounds = 5;
    bool keepGoing = false; // carry on after a broken rule, to count them all
    std::string script; // operations to replay instead of random ones
    bool verbose = false; // print every operation and what each run printed
    std::string watch; // a key whose versions are printed after every operation
    // Per computer (1, 2, ...), how far its clock is off, in days: the
    // stamps of the edits made on its primary. Edits on the secondary are
    // stamped by a clock that is right.
    std::vector<double> clockOffsetDays { 0, -2, 1 };
};

class ModelRunner {
public:
    ModelRunner(ModelWorld& world, ModelSettings settings);

    // The random phase (or the script), then the convergence phase.
    void play();

    const std::vector<std::string>& failures() const { return failures_; }
    // The counts of what happened, one per line.
    std::string counts() const;
    // The operations done so far, as a replay script.
    std::string script() const;

private:
    // Person actions and runs.
    void perform(const Operation& operation);
    Operation randomOperation();
    void personAction(const Operation& operation);
    // A person writes the record's content into a live database.
    void write(const std::string& database, const std::string& key, const Held& record);
    void syncRun(int computer, const std::string& locked, Phase phase);
    void undo(int computer, int run);
    void printWatched();

    // Reads every database, checking that each record is a version the model made.
    Databases readAll(std::map<std::string, Contents>& contents);
    Holdings holdingsOf(const std::string& database, const Contents& contents);
    // The journal's account of the computer's latest run against what changed on disk.
    void checkJournal(int computer, const std::string& what, const std::map<std::string, Contents>& before,
        const std::map<std::string, Contents>& after);
    bool converged(const std::map<std::string, Contents>& contents) const;
    void fail(const std::string& message);
    // The stamp of an edit made now in the database, by its computer's clock.
    std::int64_t nextStamp(const std::string& database);
    std::string freshKey();
    std::size_t pick(std::size_t count) { return count == 0 ? 0 : static_cast<std::size_t>(random_() % count); }

    ModelWorld& world_;
    ModelSettings settings_;
    SyncModel model_;
    std::mt19937_64 random_;
    std::vector<std::string> done_;
    std::vector<std::string> failures_;
    std::map<std::string, int> counts_;
    std::map<int, std::int64_t> journalSeen_; // per computer: the latest journal run already accounted for
    std::set<int> withoutHistory_; // computers with no record state: never synchronised, or lost since
    std::set<std::string> rewritable_; // while reading after a run: the keys it reported merged or in conflict
    std::map<std::string, std::int64_t> lastStamps_; // per database
    int nextKey_ = 1001;
    bool stopped_ = false;
};

} // namespace corvane::test::model
