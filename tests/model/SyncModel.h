#pragma once

// The reference model of what a sync may do, against which the real programs
// are checked. It does not predict a run's result; it knows every version of
// every record that a person made, which of them a person deleted, and from
// that judges what a run did:
//
// - A version is made by a person action (a new record, an edit, an edit that
//   keeps the stamp, a new record under a key used before) and carries a
//   unique text ("v12"), its key, the version it was edited from (none for a
//   new record) and its stamp.
// - The record's Location field has versions of its own ("w7"), made with
//   every new record and by a note: a person action that changes that field
//   alone, stamping the record anew and keeping its version. An edit keeps
//   the Location. A record's stamp is that of the latest person action on
//   it, or the moment of the run that merged it: a merge writes a new stamp
//   and keeps the record's version, so a stamp no longer belongs to one
//   version.
// - Outside a record the run reported as a conflict, a run may replace a
//   Location version only by a later edit of it: where two sides changed
//   different fields, the run merges them and loses the edit of neither.
//   An undo, a restore or a person's choice in a conflict brings a Location
//   version back as it does a record version, and where a run may delete the
//   record it may replace it by anything. A Location an undo or a restore
//   took away with its record may give way to any other: a run may have put
//   a record back there that never saw it, which is then the newer one. Inside a reported conflict the
//   record's rules below apply; so they do to a new record under a reused
//   key, whose Location has a lineage of its own.
// - A computer without record state (it never synchronised, or lost it)
//   knows no base versions: its run keeps the newer record whole, and since
//   a note makes a record newer than its Text, that record may bring an
//   older Text or Location with it. So does a run that said its pair's
//   history cannot be trusted (a side restored or replaced: a version there
//   may be an older copy as well as an edit), and a run for a conflict it
//   reported without a base version.
// - A run may delete a record only where a person deleted that very version,
//   or a later edit of it, on some side; a newer edit of it, or a new record
//   under the same key, is never deleted by a deletion of the old one.
// - A run may replace a version only by a descendant of it (an edit of it,
//   through any number of edits) or, in a conflict, by a concurrent version
//   whose record had a later stamp: never by an ancestor (an older copy
//   brought back on another side), never by an equal or older concurrent
//   one. A merge takes each field's edit since the base: in a record it
//   reported merged, a concurrent version made later than the one it
//   replaces is the later edit of the Text, whatever the records' stamps. The stamps compared are the records' as the
//   databases held them before the run, which is what a newer-wins choice reads: a note or a merge makes a record newer
//   than its version. In the final phase, where the runs are told to let the shared secondary win conflicts, any
//   concurrent version may win, and so may either side of any record the run itself reported as a conflict (where it
//   had no history to tell an older copy from an edit, and said so).
// - Undo and restoring a side from a backup are person actions too: a version
//   they bring back is no longer deleted, and stands beside its own later
//   edits as a concurrent version would. It is back in the databases they
//   changed and wherever runs copy it from there; a database it never came
//   back to may still take the person's earlier deletion of it, which other
//   computers cannot know was undone elsewhere.
// - An undo that puts back a version concurrent with the one the undone run
//   copied over it is the person's choice between the two: the replaced
//   version goes the way of the one put back, as a conflict's loser does.
//   A run that cannot trust a side's history takes a version there that
//   its journal saw replaced for an older copy, not an edit.
// - A version that lost a conflict (a run replaced it by a version that is
//   not a later edit of it) goes the way of the winner: where a person deletes the winner,
//   or a later edit of it, a run may delete the loser too. It was the
//   record's content everywhere the winner went, and the journal keeps it.
//   Later runs spreading the winner (or a later edit of it) over the loser
//   elsewhere break no rule again; for a Location this holds for every
//   replacement, by a run or a person.
// - A version a run may delete it may also replace by any other version:
//   keeping some content where none was wanted loses nothing.
// - A run loses no record: every key some database held before the run,
//   with a version no person deleted, is still held by some database after.
// - Clocks are off: each computer stamps its edits by its own clock, which
//   may run days behind or ahead, so a later edit may carry an earlier stamp.
//   None of the rules above asks which version is newer by its stamp, except
//   where a run has no history it can trust or reports a conflict: there the
//   records' stamps, as the databases held them, are what Corvane compares.
// - A second computer set up by copying another's primary folder (clone) is
//   a computer without record state, settings or journal; the versions the
//   copy holds are brought back there as a restore brings them.

#include "model/Lineage.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane::test::model {

// One record as a database holds it: the versions of its two person-edited
// fields and its stamp.
struct Held {
    VersionId version = 0; // field Text: the record's version
    VersionId note = 0; // field Location: its own versions
    std::int64_t stamp = 0; // the record's stamp, units of 1e-7 day
    auto operator<=>(const Held&) const = default;
};

// What one database holds: key -> record.
using Holdings = std::map<std::string, Held>;
// Every database the model watches, by name ("P1", "P2", ..., "S").
using Databases = std::map<std::string, Holdings>;

// Where a run knew no base version to compare a record with, so that it
// could only keep the newer record whole: everywhere (its computer has no
// record state, or it said its pair's history cannot be trusted: a side
// restored or replaced), or for the keys whose conflicts it reported
// without a base.
struct WithoutBase {
    bool everywhere = false;
    std::set<std::string> keys;
    bool has(const std::string& key) const { return everywhere || keys.count(key) != 0; }
};

// What a run reported, as far as judging it needs.
struct RunReport {
    std::set<std::string> conflicts {}; // keys of the rows reported as conflicts
    std::set<std::string> merges {}; // keys of the records reported merged, conflicts among them
    WithoutBase withoutBase {};
};

enum class Phase {
    Random, // newer wins a conflict
    Convergence, // --conflicts=secondary: a conflict may go either way
};

class SyncModel {
public:
    // Versions of the record (its Text field, "v12").
    VersionId make(const std::string& key, VersionId parent, std::int64_t stamp)
    {
        return versions_.make(key, parent, stamp);
    }
    const Version& version(VersionId id) const { return versions_.version(id); }
    static std::string textOf(VersionId id) { return "v" + std::to_string(id); }
    // The version a record's text names; nullopt when the text names none the model made.
    std::optional<VersionId> versionOfText(const std::string& text) const { return versions_.ofText(text); }
    // Whether older is newer's parent, or its parent's parent, and so on.
    bool isAncestor(VersionId older, VersionId newer) const { return versions_.isAncestor(older, newer); }

    // Versions of the Location field ("w7"), edited apart from the record's.
    VersionId makeNote(const std::string& key, VersionId parent, std::int64_t stamp)
    {
        return notes_.make(key, parent, stamp);
    }
    const Version& note(VersionId id) const { return notes_.version(id); }
    static std::string noteTextOf(VersionId id) { return "w" + std::to_string(id); }
    std::optional<VersionId> noteOfText(const std::string& text) const { return notes_.ofText(text); }

    // Every record content (both fields' versions and the stamp) a person
    // wrote, or a run wrote anew for a record it reported as merged or as a
    // conflict. Any other content on disk is made up.
    void wrote(const Held& content) { written_.insert(content); }
    bool written(const Held& content) const { return written_.count(content) != 0; }

    // A person deleted version id from a database that held it.
    void personDeletes(VersionId id);
    // A person action (undo, restore) changed database from before to
    // after: every version it brought back is no longer deleted. Versions it
    // took away are remembered, so a failure can say so.
    void personRestores(const std::string& database, const Holdings& before, const Holdings& after);
    // An undo: a restore, in which a version put back over a concurrent one
    // wins over it as a conflict's winner does.
    void personUndoes(const std::string& database, const Holdings& before, const Holdings& after);
    // A person deleted the version, and no undo or restore brought it back since.
    bool deletedByPerson(VersionId id) const { return personDeleted_.count(id) != 0 && broughtBackIn_.count(id) == 0; }
    // A person deleted the version, and an undo or restore brought it back,
    // but not in database nor to it by a run since: a run may still carry
    // the person's deletion there.
    bool deletionStillCarried(VersionId id, const std::string& database) const;
    // A person deleted a later edit of this version, or the version that
    // won a conflict against it (or a later edit of that, and so on).
    bool supersededByDeletion(VersionId id) const;
    bool takenAwayByUndoOrRestore(VersionId id) const { return takenAway_.count(id) != 0; }
    // Keys with a version a person deleted: candidates for a reused key.
    std::set<std::string> deletedKeys() const;
    std::size_t versionCount() const { return versions_.count() + notes_.count(); }

    // What one run did, judged: one line per broken rule, empty when none.
    // before and after hold every database (those the run could not touch
    // as well), read just before and just after the run.
    std::vector<std::string> judgeRun(
        const Databases& before, const Databases& after, Phase phase, const RunReport& report = {}) const;

    // A version the run chose in a conflict it reported (conflicts) is the
    // person's choice from then on, like a version brought back.
    void noteConflictChoices(const Databases& before, const Databases& after, const std::set<std::string>& conflicts);
    // Every version a run replaced by one that is not a later edit of it
    // (a concurrent version, an older copy brought back) lost a conflict to
    // it; so did every Location version.
    void noteConflictLosers(const Databases& before, const Databases& after);
    // A version brought back that a run copied into a database is back there too.
    void noteCopiesOfBroughtBack(const Databases& before, const Databases& after);

    // "v12 (key 1003, edited from v9, stamp 450001234567e-7)" for messages.
    std::string describe(VersionId id) const;
    // "w7 (key 1003, edited from w5)".
    std::string describeNote(VersionId id) const;

private:
    std::int64_t latestStamp(const Databases& before, const std::string& key, VersionId id) const;
    std::vector<std::string> judgeNotes(const Databases& before, const Databases& after, const RunReport& report) const;
    // Whether a run, or a person, replaced the version was (or a later edit
    // of it) by one that is not a later edit of it, and is is that one, a
    // later edit of it, or reached so from it through further such
    // replacements. winners: loser -> the versions that replaced it.
    static bool gaveWayTo(
        const Lineage& lineage, const std::map<VersionId, std::set<VersionId>>& winners, VersionId was, VersionId is);
    // The run put in place of was a whole record with a later stamp: now is
    // a record some database held before, and was is older.
    static bool newerRecordCopied(const Databases& before, const std::string& key, const Held& now, const Held& was);
    void noteReplaced(const Holdings& before, const Holdings& after);

    Lineage versions_ { 'v' };
    Lineage notes_ { 'w' };
    std::set<Held> written_;
    std::set<VersionId> notesBroughtBack_; // by an undo, a restore or a person's choice in a conflict
    std::map<VersionId, std::set<VersionId>> noteWinners_; // Location version -> those that replaced it
    std::set<VersionId> notesTakenAway_; // with their record, by an undo or a restore
    std::set<VersionId> personDeleted_;
    std::set<VersionId> takenAway_;
    std::set<VersionId> broughtBack_;
    std::map<VersionId, std::set<std::string>> broughtBackIn_; // person-deleted versions brought back, and where
    std::map<VersionId, std::set<VersionId>> winners_; // loser -> the versions that replaced it in a conflict
};

} // namespace corvane::test::model
