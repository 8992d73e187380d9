/*
 * Drives a model-based test of the sync: a ModelRunner plays a script, or weighted random
 * operations, against a ModelWorld of computers sharing one secondary, and checks each step
 * against the model held in model_. perform dispatches every step either to a person action, which
 * writes records whose versions model_ registers, or to a sync run, undo, state loss or clone. A
 * run or undo reads every database before and after, and model_ judges the difference; the newest
 * journal entry is then compared with what changed on disk. Failures gather, with the seed and
 * operation index, through fail, which stops play unless keepGoing is set. After the steps,
 * convergence rounds must bring every database to the same records.
 */
#include "model/ModelRunner.h"

#include "database/TestRecordFiles.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <set>
#include <sstream>

namespace corvane::test::model {

namespace {

// The keys of the rows a run's JSON report lists under list ("conflicts",
// "merges"; cells "A1002": type letter and key).
// Only the rows for which only(row) holds, where given.
std::set<std::string> reportedKeys(
    const std::string& json, const char* list, bool (*only)(const QJsonObject& row) = nullptr)
{
    // A report that is not valid JSON gives an empty object, and so an empty set. Collecting into
    // a set means a key named on both sides, or in several rows, counts once.
    std::set<std::string> keys;
    const QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    for (const QJsonValue set : report.value(QStringLiteral("dataSets")).toArray())
        for (const QJsonValue row : set.toObject().value(QLatin1String(list)).toArray()) {
            if (only && !only(row.toObject()))
                continue;
            for (const char* side : { "primary", "secondary" }) {
                const QString cell = row.toObject().value(QLatin1String(side)).toString();
                // A cell of length 0 or 1 names no record on that side; otherwise the type letter
                // is dropped, so "A1002" gives "1002".
                if (cell.size() > 1)
                    keys.insert(cell.mid(1).toStdString());
            }
        }
    return keys;
}

// A reported conflict the run merged, its conflicting fields decided.
bool merged(const QJsonObject& conflict)
{
    return conflict.value(QStringLiteral("direction")).toString() == QStringLiteral("MERGE");
}

// A reported conflict whose fields were compared without a base version.
bool withoutBaseVersion(const QJsonObject& conflict)
{
    // all_of holds on an empty array, so a conflict listing no fields counts as one without a
    // base. A field counts only when its "base" is an explicit JSON null; a missing "base" key is
    // Undefined, not null.
    const QJsonArray fields = conflict.value(QStringLiteral("fields")).toArray();
    return std::all_of(fields.begin(), fields.end(),
        [](const QJsonValue& field) { return field.toObject().value(QStringLiteral("base")).isNull(); });
}

// One row of the random-phase frequency table: a kind and its share of the weights' total.
struct Weighted {
    OperationKind kind;
    int weight;
};

// How often each operation comes in the random phase: mostly runs and
// everyday edits, now and then the rarer mishaps.
constexpr std::array<Weighted, 13> Weights { {
    { OperationKind::Run, 30 },
    { OperationKind::Add, 12 },
    { OperationKind::Edit, 10 },
    { OperationKind::Note, 10 },
    { OperationKind::SameStampEdit, 3 },
    { OperationKind::Delete, 8 },
    { OperationKind::ReuseKey, 3 },
    { OperationKind::Snapshot, 4 },
    { OperationKind::Restore, 3 },
    { OperationKind::LoseState, 2 },
    { OperationKind::LockedRun, 5 },
    { OperationKind::Undo, 4 },
    { OperationKind::Clone, 1 },
} };

// Above this many records a database gets edits rather than new records:
// the runs then stay clear of the mass-deletion question, mostly.
constexpr std::size_t RecordsAtMost = 14;

// The record's stamp text, as the manager writes it.
std::string stampTextOf(std::int64_t units)
{
    // Units are 1e-7 day, so 450000000000 units are passed as 45000.0 days.
    return stampOf(static_cast<double>(units) / 1e7);
}

// A record's stamp text in units; nullopt when it is no stamp.
std::optional<std::int64_t> unitsOf(const std::string& stamp)
{
    // Rounds back to whole units, so a parsed 45000.00000012 days gives 450000000001.
    const std::optional<double> days = readStamp(stamp, userLocale());
    return days ? std::optional(std::llround(*days * 1e7)) : std::nullopt;
}

std::string tail(const std::string& text, std::size_t length = 4000)
{
    // Keeps the last length characters behind "...", since the end of a long output is the part a
    // failure message needs.
    return text.size() <= length ? text : "..." + text.substr(text.size() - length);
}

std::string listText(const std::vector<ListedChange>& changes)
{
    // An empty list prints as "{ }", one deletion as "{ primary deleted 1004; }".
    std::string text = "{";
    for (const ListedChange& change : changes)
        text += ' ' + change.side + ' ' + change.change + ' ' + change.key + ';';
    return text + " }";
}

// What changed in one database between two readings.
void addChanges(const Contents& before, const Contents& after, const std::string& side, std::vector<ListedChange>& into)
{
    // Records are compared on data alone. Deletions and overwrites come from walking before,
    // creations from walking after; callers sort the result before comparing it.
    for (const auto& [key, record] : before) {
        const auto now = after.find(key);
        if (now == after.end())
            into.push_back({ side, "deleted", key });
        else if (now->second.data != record.data)
            into.push_back({ side, "overwritten", key });
    }
    for (const auto& [key, record] : after)
        if (before.count(key) == 0)
            into.push_back({ side, "created", key });
}

} // namespace

// random_ is built from settings_.seed, so settings_ must be declared before random_ for the
// moved-in seed to be set. Every computer starts in withoutHistory_, because none has yet had a
// run that ended with exit code 0.
ModelRunner::ModelRunner(ModelWorld& world, ModelSettings settings)
    : world_(world)
    , settings_(std::move(settings))
    , random_(settings_.seed)
{
    for (int computer = 1; computer <= world_.computers(); ++computer)
        withoutHistory_.insert(computer);
}

std::int64_t ModelRunner::nextStamp(const std::string& database)
{
    // Now, by the clock of the computer the database is on, in units of 1e-7
    // day since 1899-12-30 UTC (1970-01-01 is day 25569); each action on a
    // database at least 3 units (26 ms) after the one before, so that no
    // two edits there share a stamp by chance.
    double offset = 0;
    // Only a primary "Pn" gets settings_.clockOffsetDays[n - 1], and only when that entry exists;
    // "S" keeps the plain clock.
    if (database != "S") {
        const auto computer = static_cast<std::size_t>(std::stoi(database.substr(1)));
        if (computer >= 1 && computer <= settings_.clockOffsetDays.size())
            offset = settings_.clockOffsetDays[computer - 1];
    }
    const double days = 25569.0 + static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 86'400'000.0 + offset;
    // The last stamp is kept per database, so stamps on two different databases may still
    // coincide.
    std::int64_t& last = lastStamps_[database];
    last = std::max(static_cast<std::int64_t>(std::llround(days * 1e7)), last + 3);
    return last;
}

std::string ModelRunner::freshKey()
{
    // Post-increment; personAction raises nextKey_ past any numeric key a script adds, so fresh
    // keys do not collide with scripted ones.
    return std::to_string(nextKey_++);
}

void ModelRunner::fail(const std::string& message)
{
    std::ostringstream line;
    // done_ already holds the current operation, so "operation 5" names the fifth step, and
    // "(convergence)" marks the final rounds.
    line << "seed " << settings_.seed << ", operation " << done_.size() << " (" << (done_.empty() ? "" : done_.back())
         << "): " << message;
    failures_.push_back(line.str());
    ++counts_["divergences found"];
    // Only sets stopped_; the current operation carries on, and the play loops check the flag
    // between operations.
    if (!settings_.keepGoing)
        stopped_ = true;
}

Holdings ModelRunner::holdingsOf(const std::string& database, const Contents& contents)
{
    // Maps each record's on-disk text back to model versions; a record that cannot be mapped fails
    // and is left out, while one made under another key fails but stays in.
    Holdings held;
    for (const auto& [key, record] : contents) {
        const std::optional<VersionId> id = model_.versionOfText(record.text);
        const std::optional<VersionId> note = model_.noteOfText(record.note);
        const std::optional<std::int64_t> stamp = unitsOf(record.stamp);
        if (!id || !note || !stamp) {
            fail(database + ": record " + key + " holds \"" + record.text + "\", \"" + record.note + "\", stamp \""
                + record.stamp + "\", which no person made");
            continue;
        }
        const Held content { *id, *note, *stamp };
        if (model_.version(*id).key != key || model_.note(*note).key != key) {
            fail(database + ": record " + key + " holds " + model_.describe(*id) + " and " + model_.describeNote(*note)
                + ", made under another key");
        } else if (!model_.written(content)) {
            // A run writes a record anew (both sides' edits in one, stamped
            // with the moment of the sync) only where it says so.
            if (rewritable_.count(key) != 0)
                model_.wrote(content);
            else
                fail(database + ": record " + key + " holds " + model_.describe(*id) + " and "
                    + model_.describeNote(*note) + " with the stamp " + record.stamp
                    + ", which neither a person nor a run that reported it merged wrote");
        }
        held[key] = content;
    }
    return held;
}

Databases ModelRunner::readAll(std::map<std::string, Contents>& contents)
{
    // Fills the caller's map with raw contents, kept for the journal check and convergence test,
    // and returns them as model holdings.
    Databases databases;
    for (const std::string& name : world_.databaseNames()) {
        contents[name] = world_.read(name);
        databases[name] = holdingsOf(name, contents[name]);
    }
    return databases;
}

void ModelRunner::checkJournal(int computer, const std::string& what, const std::map<std::string, Contents>& before,
    const std::map<std::string, Contents>& after)
{
    std::vector<ListedChange> listed;
    std::string listing;
    // A latest run id no newer than the one already seen means this run or undo journalled
    // nothing, so the disk must show no changes either.
    const std::int64_t latest = world_.lastJournalRun(computer, listed, listing);
    if (latest <= journalSeen_[computer])
        listed.clear(); // no new run was journalled
    else
        journalSeen_[computer] = latest;
    std::vector<ListedChange> observed;
    const std::string primary = ModelWorld::primaryName(computer);
    // Only this computer's primary and the secondary are compared, the two sides its journal
    // covers.
    addChanges(before.at(primary), after.at(primary), "primary", observed);
    addChanges(before.at("S"), after.at("S"), "secondary", observed);
    // Both lists are sorted so they compare as multisets, whatever order the journal or the map
    // walk gave.
    std::sort(listed.begin(), listed.end());
    std::sort(observed.begin(), observed.end());
    if (listed != observed)
        fail("the journal lists the " + what + "'s changes as " + listText(listed) + " but on disk they are "
            + listText(observed) + "\n" + tail(listing));
    for (const ListedChange& change : observed) {
        ++counts_[change.change == "deleted" ? what + ": records deleted" : what + ": records copied"];
    }
}

bool ModelRunner::converged(const std::map<std::string, Contents>& contents) const
{
    // Requires contents to be non-empty. Every database must match the first in its keys and data;
    // the four-iterator std::equal also fails on differing sizes.
    const Contents& first = contents.begin()->second;
    return std::all_of(contents.begin(), contents.end(), [&first](const auto& entry) {
        return std::equal(first.begin(), first.end(), entry.second.begin(), entry.second.end(),
            [](const auto& a, const auto& b) { return a.first == b.first && a.second.data == b.second.data; });
    });
}

Operation ModelRunner::randomOperation()
{
    // The weights sum to 95. If pick(95) gives 40, Run takes 30, leaving 10, which is below Add's
    // 12, so the kind is Add.
    int total = 0;
    for (const Weighted& w : Weights)
        total += w.weight;
    int at = static_cast<int>(pick(static_cast<std::size_t>(total)));
    Operation operation;
    for (const Weighted& w : Weights) {
        if (at < w.weight) {
            operation.kind = w.kind;
            break;
        }
        at -= w.weight;
    }
    const int computers = world_.computers();
    const bool live = world_.kind() == SecondaryKind::LiveFolder;
    // The computer is 1 to n, and a person works on its primary, or on S when the secondary is
    // live and pick(10) gives 0.
    operation.computer = 1 + static_cast<int>(pick(static_cast<std::size_t>(computers)));
    // A person works on the primaries, now and then on a live secondary.
    operation.database = live && pick(10) == 0 ? "S" : ModelWorld::primaryName(operation.computer);

    switch (operation.kind) {
    case OperationKind::Run:
    case OperationKind::LoseState:
        return operation;
    case OperationKind::LockedRun:
        // Another program writing the computer's primary, or the shared live secondary.
        operation.database = live && pick(2) == 0 ? "S" : ModelWorld::primaryName(operation.computer);
        return operation;
    case OperationKind::Clone:
        if (computers < 2) {
            operation.kind = OperationKind::Run;
            return operation;
        }
        // Adding 0 to n-2 and wrapping never lands on the computer itself. With 3 computers and
        // computer 2, pick 0 gives 1 + 2 % 3 = 3, and pick 1 gives 1 + 3 % 3 = 1.
        operation.number = 1
            + static_cast<int>(
                (static_cast<std::size_t>(operation.computer) + pick(static_cast<std::size_t>(computers - 1)))
                % static_cast<std::size_t>(computers));
        return operation;
    case OperationKind::Undo: {
        // journalSeen_ is 0 before any journalled run and after a clone, so an undo then becomes a
        // plain run.
        if (journalSeen_[operation.computer] == 0) {
            operation.kind = OperationKind::Run;
            return operation;
        }
        const std::vector<std::int64_t> runs = world_.journalRuns(operation.computer);
        // Half the time, given two or more runs, an entry other than the list's last is undone;
        // otherwise number stays -1 ("last").
        if (pick(2) == 0 && runs.size() >= 2)
            operation.number = static_cast<int>(runs.at(pick(runs.size() - 1)));
        return operation;
    }
    case OperationKind::Snapshot:
    case OperationKind::Restore:
        // S is chosen even for a backup secondary, since snapshot and restore are the only actions
        // personAction allows there. A restore with no snapshot yet becomes a snapshot.
        if (pick(4) == 0)
            operation.database = "S";
        if (operation.kind == OperationKind::Restore) {
            const int count = world_.snapshotCount(operation.database);
            if (count == 0)
                operation.kind = OperationKind::Snapshot;
            else
                operation.number = static_cast<int>(pick(static_cast<std::size_t>(count)));
        }
        return operation;
    default:
        break;
    }

    const Contents contents = world_.read(operation.database);
    // Only a key a person deleted, and that this database no longer holds, can be reused; with
    // none left the operation becomes an Add.
    if (operation.kind == OperationKind::ReuseKey) {
        std::vector<std::string> candidates;
        for (const std::string& key : model_.deletedKeys())
            if (contents.count(key) == 0)
                candidates.push_back(key);
        if (candidates.empty())
            operation.kind = OperationKind::Add;
        else
            operation.key = candidates.at(pick(candidates.size()));
    }
    if (operation.kind == OperationKind::Add && contents.size() >= RecordsAtMost)
        operation.kind = OperationKind::Edit;
    // Edit, note, same-stamp edit and delete need an existing record, picked uniformly; an empty
    // database turns them into an Add.
    if (operation.kind != OperationKind::Add && operation.kind != OperationKind::ReuseKey) {
        if (contents.empty()) {
            operation.kind = OperationKind::Add;
        } else {
            auto chosen = contents.begin();
            std::advance(chosen, static_cast<long>(pick(contents.size())));
            operation.key = chosen->first;
        }
    }
    // An Add always gets a fresh key, including one that began as a reuse or an edit.
    if (operation.kind == OperationKind::Add)
        operation.key = freshKey();
    return operation;
}

void ModelRunner::personAction(const Operation& operation)
{
    const std::string& database = operation.database;
    // A backup secondary accepts only snapshot and restore from a person; any other action there
    // fails.
    if (database == "S" && world_.kind() == SecondaryKind::BackupFolder && operation.kind != OperationKind::Snapshot
        && operation.kind != OperationKind::Restore) {
        fail("a person edits a backup file only by restoring it");
        return;
    }
    switch (operation.kind) {
    case OperationKind::Snapshot:
        world_.snapshot(database);
        return;
    case OperationKind::Restore: {
        // Snapshots count from 0, so number must be below the count.
        if (operation.number >= world_.snapshotCount(database)) {
            fail("there is no snapshot " + std::to_string(operation.number) + " of " + database);
            return;
        }
        const Holdings before = holdingsOf(database, world_.read(database));
        world_.restore(database, operation.number);
        // The model compares the holdings before and after to learn which versions the restore
        // brought back or took away.
        model_.personRestores(database, before, holdingsOf(database, world_.read(database)));
        return;
    }
    case OperationKind::Add:
    case OperationKind::ReuseKey: {
        // A numeric key raises nextKey_, so fresh keys never reuse it; both the Text and Location
        // versions start new, with parent 0 and the same stamp.
        if (operation.key.find_first_not_of("0123456789") == std::string::npos)
            nextKey_ = std::max(nextKey_, std::stoi(operation.key) + 1);
        const std::int64_t stamp = nextStamp(database);
        write(database, operation.key,
            Held { model_.make(operation.key, 0, stamp), model_.makeNote(operation.key, 0, stamp), stamp });
        return;
    }
    default:
        break;
    }
    // Every other action needs the record as the model knows it on this database.
    const Holdings holdings = holdingsOf(database, world_.read(database));
    const auto found = holdings.find(operation.key);
    if (found == holdings.end()) {
        fail(database + " holds no record " + operation.key + " the model knows");
        return;
    }
    Held record = found->second;
    if (operation.kind == OperationKind::Delete) {
        model_.personDeletes(record.version);
        world_.remove(database, operation.key);
        return;
    }
    // An edit changes the Text alone, a note the Location alone; an edit
    // that keeps the stamp keeps the record's.
    if (operation.kind != OperationKind::SameStampEdit)
        record.stamp = nextStamp(database);
    // The new version's parent is the one the database held, so the model keeps the edit's
    // lineage.
    if (operation.kind == OperationKind::Note)
        record.note = model_.makeNote(operation.key, record.note, record.stamp);
    else
        record.version = model_.make(operation.key, record.version, record.stamp);
    write(database, operation.key, record);
}

void ModelRunner::write(const std::string& database, const std::string& key, const Held& record)
{
    // Registering before writing is what lets holdingsOf accept this content when it is read back.
    model_.wrote(record);
    world_.put(database, key, stampTextOf(record.stamp), SyncModel::textOf(record.version),
        SyncModel::noteTextOf(record.note));
}

void ModelRunner::syncRun(int computer, const std::string& locked, Phase phase)
{
    std::map<std::string, Contents> beforeContents;
    const Databases before = readAll(beforeContents);
    std::unique_ptr<HeldLock> lock;
    if (!locked.empty()) {
        // The lock is held across the whole run and released before the databases are read again.
        lock = world_.lock(locked);
        if (!lock->held()) {
            fail("the test cannot take " + locked + "'s writer lock");
            return;
        }
    }
    QStringList options { QStringLiteral("--smart-delete=yes"), QStringLiteral("--json") };
    // Only in the convergence phase do conflicts go to the secondary and deletions go ahead
    // regardless.
    if (phase == Phase::Convergence)
        options << QStringLiteral("--conflicts=secondary") << QStringLiteral("--force-delete");
    const ProgramResult result = world_.run(computer, options);
    lock.reset();
    if (settings_.verbose)
        std::cout << "exit code " << result.exitCode << '\n' << result.err << std::flush;
    ++counts_[phase == Phase::Random ? "runs" : "convergence runs"];

    const std::set<std::string> conflicts = reportedKeys(result.out, "conflicts");
    std::set<std::string> merges = reportedKeys(result.out, "merges");
    // Merges are the report's "merges" rows plus the conflicts whose direction is MERGE.
    merges.merge(reportedKeys(result.out, "conflicts", merged));
    counts_["records reported merged"] += static_cast<int>(merges.size());
    std::map<std::string, Contents> afterContents;
    // Records the run reported as conflicts or merges may hold content no person wrote; that is
    // allowed during this reading alone.
    rewritable_ = conflicts;
    rewritable_.insert(merges.begin(), merges.end());
    const Databases after = readAll(afterContents);
    rewritable_.clear();
    // Conflicts come without a base when the computer has had no exit-0 run since it started, lost
    // its state or was cloned, or when stderr says the pair's mark is missing.
    const RunReport report { conflicts, merges,
        WithoutBase { withoutHistory_.count(computer) != 0
                || result.err.find("does not carry the mark of the pair's last synchronization") != std::string::npos,
            reportedKeys(result.out, "conflicts", withoutBaseVersion) } };
    counts_["conflicts reported without a base"] += static_cast<int>(report.withoutBase.keys.size());
    for (const std::string& broken : model_.judgeRun(before, after, phase, report))
        fail("run of computer " + std::to_string(computer) + ": " + broken + "\n" + tail(result.output()));
    if (phase == Phase::Convergence)
        model_.noteConflictChoices(before, after, conflicts);
    model_.noteConflictLosers(before, after);
    model_.noteCopiesOfBroughtBack(before, after);
    checkJournal(computer, "run", beforeContents, afterContents);
    // Exit 0 gives the computer history, so later conflicts are expected to carry a base.
    if (result.exitCode == 0)
        withoutHistory_.erase(computer);

    const std::string who = "run of computer " + std::to_string(computer);
    if (result.exitCode != 0) {
        ++counts_["runs that ended non-zero"];
        // A non-zero exit during a locked random run is tolerated. In the random phase the
        // mass-deletion question is only counted; any other non-zero exit fails.
        if (phase == Phase::Convergence || locked.empty()) {
            if (phase == Phase::Random
                && result.err.find("--force-delete synchronises all the same") != std::string::npos)
                ++counts_["runs stopped by the mass-deletion question"];
            else
                fail(who + " ended with exit code " + std::to_string(result.exitCode) + "\n" + tail(result.output()));
        }
        return;
    }
    // Exit 0 says the run did everything: a dry run right after finds
    // nothing left to apply. Always checked when a lock was held.
    if (phase == Phase::Random && (!locked.empty() || pick(4) == 0)) {
        const ProgramResult dry = world_.run(
            computer, { QStringLiteral("--smart-delete=yes"), QStringLiteral("--dry-run"), QStringLiteral("--json") });
        const QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(dry.out)).object();
        const int toApply = report.value(QStringLiteral("rows")).toObject().value(QStringLiteral("toApply")).toInt();
        if (dry.exitCode != 0 || toApply != 0)
            fail(who + (locked.empty() ? "" : " (" + locked + " locked)")
                + " ended with exit code 0, but a dry run right after has " + std::to_string(toApply)
                + " row(s) to apply (exit code " + std::to_string(dry.exitCode) + ")\n" + tail(result.output())
                + "\n--- the dry run\n" + tail(dry.output()));
    }
}

void ModelRunner::undo(int computer, int run)
{
    std::map<std::string, Contents> beforeContents;
    const Databases before = readAll(beforeContents);
    // A negative run means the last one, as the CLI's "undo last".
    const QString which = run < 0 ? QStringLiteral("last") : QString::number(run);
    const ProgramResult result = world_.cli(computer, { QStringLiteral("undo"), which });
    if (settings_.verbose)
        std::cout << "exit code " << result.exitCode << '\n' << result.output() << std::flush;
    ++counts_["undos"];
    std::map<std::string, Contents> afterContents;
    const Databases after = readAll(afterContents);
    // The model learns from each database's holdings before and after which versions the undo
    // brought back or removed.
    for (const auto& [name, held] : before)
        model_.personUndoes(name, held, after.at(name));
    checkJournal(computer, "undo", beforeContents, afterContents);
    // An undo never writes into another database than the run it undoes
    // changed: a primary given an identity of its own since (a copied folder,
    // or one restored from before a copy) is refused, and told.
    const bool anotherDatabase = result.err.find("holds another database now") != std::string::npos;
    // A failed undo is tolerated when no journalled run has been seen, or when the CLI refused a
    // primary that now holds another database.
    if (result.exitCode != 0 && journalSeen_[computer] != 0 && !anotherDatabase)
        fail("undo " + which.toStdString() + " on computer " + std::to_string(computer) + " ended with exit code "
            + std::to_string(result.exitCode) + "\n" + tail(result.output()));
}

void ModelRunner::perform(const Operation& operation)
{
    // The text is recorded first, so the failure message and the replay script include this
    // operation.
    done_.push_back(operation.text());
    if (settings_.verbose)
        std::cout << "=== " << done_.size() << ": " << operation.text() << '\n' << std::flush;
    ++counts_["operation " + kindName(operation.kind)];
    // A person action has computer 0 and passes the first test; its "Pn" database is checked
    // separately, and "S" always exists.
    if (operation.computer > world_.computers()
        || (!operation.database.empty() && operation.database != "S"
            && std::stoi(operation.database.substr(1)) > world_.computers())) {
        fail("there is no such computer");
        return;
    }
    switch (operation.kind) {
    case OperationKind::Run:
        syncRun(operation.computer, std::string(), Phase::Random);
        return;
    case OperationKind::LockedRun:
        syncRun(operation.computer, operation.database, Phase::Random);
        return;
    case OperationKind::LoseState:
        world_.loseState(operation.computer);
        withoutHistory_.insert(operation.computer);
        return;
    case OperationKind::Undo:
        undo(operation.computer, operation.number);
        return;
    case OperationKind::Clone: {
        if (operation.number < 1 || operation.number > world_.computers() || operation.number == operation.computer) {
            fail("there is no such computer to copy");
            return;
        }
        const std::string database = ModelWorld::primaryName(operation.computer);
        const Holdings before = holdingsOf(database, world_.read(database));
        // The cloned computer starts anew: without history, and with journalSeen_ at 0, so random
        // undos on it become runs until its next journalled run.
        world_.cloneComputer(operation.computer, operation.number);
        model_.personRestores(database, before, holdingsOf(database, world_.read(database)));
        withoutHistory_.insert(operation.computer);
        journalSeen_[operation.computer] = 0;
        return;
    }
    default:
        personAction(operation);
        return;
    }
}

void ModelRunner::printWatched()
{
    // Prints the watched key on every database as text/note, or "-" where it is absent.
    std::cout << "  " << settings_.watch << ':';
    for (const std::string& name : world_.databaseNames()) {
        const Contents held = world_.read(name);
        const auto found = held.find(settings_.watch);
        std::cout << ' ' << name << '=' << (found == held.end() ? "-" : found->second.text + '/' + found->second.note);
    }
    std::cout << '\n' << std::flush;
}

void ModelRunner::play()
{
    if (!settings_.script.empty()) {
        const std::optional<std::vector<Operation>> operations = parseScript(settings_.script);
        if (!operations) {
            fail("the script cannot be read: " + settings_.script);
            return;
        }
        for (const Operation& operation : *operations) {
            if (stopped_)
                return;
            perform(operation);
            if (!settings_.watch.empty())
                printWatched();
        }
    } else {
        // Only runs and locked runs count toward settings_.runs, so the number of operations
        // played varies with the seed.
        for (int runs = 0; runs < settings_.runs && !stopped_;) {
            const Operation operation = randomOperation();
            perform(operation);
            if (operation.kind == OperationKind::Run || operation.kind == OperationKind::LockedRun)
                ++runs;
        }
    }
    if (stopped_)
        return;

    // No more changes: each computer runs in turn, letting the shared
    // secondary win conflicts (one version for all), until every database
    // holds the same records.
    done_.push_back("(convergence)");
    // Each round runs every computer once, then tests convergence; counts_ records the round in
    // which the databases first matched.
    for (int round = 1; round <= settings_.convergenceRounds; ++round) {
        for (int computer = 1; computer <= world_.computers(); ++computer) {
            if (settings_.verbose)
                std::cout << "=== convergence round " << round << ": run " << computer << '\n' << std::flush;
            syncRun(computer, std::string(), Phase::Convergence);
            if (stopped_)
                return;
        }
        std::map<std::string, Contents> contents;
        readAll(contents);
        if (converged(contents)) {
            counts_["convergence rounds"] = round;
            return;
        }
    }
    // Never converged: every database's records are listed in the failure.
    std::map<std::string, Contents> contents;
    readAll(contents);
    std::string held;
    for (const auto& [name, records] : contents) {
        held += "\n  " + name + ':';
        for (const auto& [key, record] : records)
            held += ' ' + key + '=' + record.text + '/' + record.note;
    }
    fail("the databases still differ after " + std::to_string(settings_.convergenceRounds) + " rounds:" + held);
}

std::string ModelRunner::counts() const
{
    std::ostringstream text;
    text << "seed " << settings_.seed << ", " << done_.size() << " operations, " << model_.versionCount()
         << " versions made\n";
    for (const auto& [name, count] : counts_)
        text << "  " << name << ": " << count << '\n';
    // The line is printed even when nothing failed, so every summary shows it.
    if (counts_.count("divergences found") == 0)
        text << "  divergences found: 0\n";
    return text.str();
}

std::string ModelRunner::script() const
{
    std::string text;
    for (const std::string& operation : done_) {
        // Skips the "(convergence)" marker; joining with "; " gives text that parseScript reads
        // back.
        if (operation.front() == '(')
            continue;
        text += (text.empty() ? "" : "; ") + operation;
    }
    return text;
}

} // namespace corvane::test::model
