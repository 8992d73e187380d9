/*
 * Judges each sync run against the person actions the model has recorded. The bookkeeping calls
 * (personDeletes, personRestores, personUndoes, noteConflictChoices, noteConflictLosers,
 * noteCopiesOfBroughtBack) fill sets of deleted, brought-back and taken-away versions, plus
 * loser-to-winner maps for both the Text and the Location lineages. judgeRun and judgeNotes only
 * read that state. They compare every database's holdings before and after a run, key by key, and
 * return one message per broken rule. gaveWayTo and supersededByDeletion walk the winner maps so
 * that later runs spreading a conflict's winner are not flagged again.
 */
#include "model/SyncModel.h"

#include <algorithm>
#include <sstream>

namespace corvane::test::model {

void SyncModel::personDeletes(VersionId id)
{
    // Erasing the brought-back entry makes deletedByPerson true again, even in databases an
    // earlier undo had put the version back into.
    personDeleted_.insert(id);
    broughtBackIn_.erase(id); // deleted again, everywhere
}

bool SyncModel::deletionStillCarried(VersionId id, const std::string& database) const
{
    // True only for a deleted version that was brought back somewhere, asked about a database
    // outside that set. Example: v5 deleted, then restored in P1 gives broughtBackIn_[5] = {P1},
    // so the answer is true for P2 and false for P1.
    const auto back = broughtBackIn_.find(id);
    return personDeleted_.count(id) != 0 && back != broughtBackIn_.end() && back->second.count(database) == 0;
}

void SyncModel::noteCopiesOfBroughtBack(const Databases& before, const Databases& after)
{
    for (const auto& [name, held] : after)
        for (const auto& [key, record] : held) {
            // A database joins a brought-back version's set only where the run changed the key to
            // that version. Holding it unchanged from before adds nothing. before.at throws if
            // after names a database before lacks.
            const auto back = broughtBackIn_.find(record.version);
            const auto was = before.at(name).find(key);
            if (back != broughtBackIn_.end() && (was == before.at(name).end() || was->second.version != record.version))
                back->second.insert(name);
        }
}

void SyncModel::personRestores(const std::string& database, const Holdings& before, const Holdings& after)
{
    // Location versions the person replaced count as losers to the ones put in, whatever the
    // record versions did.
    noteReplaced(before, after);
    for (const auto& [key, record] : after) {
        const auto was = before.find(key);
        // A Location new at the key, or different from before, is the person's choice again.
        if (was == before.end() || was->second.note != record.note)
            notesBroughtBack_.insert(record.note);
        if (was == before.end() || was->second.version != record.version) {
            const VersionId id = record.version;
            // Only person-deleted versions get a broughtBackIn_ entry. Its presence is what turns
            // deletedByPerson false.
            if (personDeleted_.count(id) != 0)
                broughtBackIn_[id].insert(database);
            takenAway_.erase(id);
            broughtBack_.insert(id);
        }
    }
    for (const auto& [key, record] : before) {
        const auto now = after.find(key);
        // A version is taken away when its key vanished or now holds another version. Its Location
        // counts as taken away only when the whole key vanished.
        if (now == after.end() || now->second.version != record.version)
            takenAway_.insert(record.version);
        if (now == after.end())
            notesTakenAway_.insert(record.note);
    }
}

void SyncModel::personUndoes(const std::string& database, const Holdings& before, const Holdings& after)
{
    personRestores(database, before, after);
    // Putting back a version concurrent with the one a run had copied over
    // it is the person's choice between the two, as in a conflict.
    for (const auto& [key, record] : after) {
        const auto found = before.find(key);
        // 0 stands for no version here, as in Held's default, so a key the undo created records no
        // winner.
        const VersionId lost = found == before.end() ? 0 : found->second.version;
        // Only a concurrent pair is recorded. Putting back an ancestor or a descendant is left to
        // personRestores' brought-back rule.
        if (lost != 0 && lost != record.version && !isAncestor(lost, record.version)
            && !isAncestor(record.version, lost))
            winners_[lost].insert(record.version);
    }
}

void SyncModel::noteConflictChoices(
    const Databases& before, const Databases& after, const std::set<std::string>& conflicts)
{
    for (const auto& [name, held] : after)
        for (const auto& [key, record] : held) {
            const Holdings& was = before.at(name);
            const auto found = was.find(key);
            // Keys not reported as conflicts, and records the run created, are not a choice
            // between two contents.
            if (conflicts.count(key) == 0 || found == was.end())
                continue;
            // The chosen version is marked brought back, so judgeRun accepts it even where it is
            // an ancestor of what a side held.
            if (found->second.version != record.version)
                broughtBack_.insert(record.version);
            if (found->second.note != record.note)
                notesBroughtBack_.insert(record.note);
        }
}

void SyncModel::noteConflictLosers(const Databases& before, const Databases& after)
{
    // Location replacements are recorded first and for every key, conflict or not.
    for (const auto& [name, held] : after)
        noteReplaced(before.at(name), held);
    for (const auto& [name, held] : after)
        for (const auto& [key, record] : held) {
            const Holdings& was = before.at(name);
            const auto found = was.find(key);
            const VersionId lost = found == was.end() ? 0 : found->second.version;
            // Unlike in personUndoes, a replacement by an ancestor also counts as a loss: an older
            // copy that a run brought back won over the newer one.
            if (lost != 0 && lost != record.version && !isAncestor(lost, record.version))
                winners_[lost].insert(record.version);
        }
}

void SyncModel::noteReplaced(const Holdings& before, const Holdings& after)
{
    for (const auto& [key, record] : after) {
        const auto found = before.find(key);
        // Any Location replaced by one that is not its descendant is a loser, its own ancestor
        // included. notes_ holds the lineage, so the check is not on record versions.
        const VersionId lost = found == before.end() ? 0 : found->second.note;
        if (lost != 0 && lost != record.note && !notes_.isAncestor(lost, record.note))
            noteWinners_[lost].insert(record.note);
    }
}

bool SyncModel::gaveWayTo(
    const Lineage& lineage, const std::map<VersionId, std::set<VersionId>>& winners, VersionId was, VersionId is)
{
    // From was, through the versions that replaced it or a later edit of
    // it, each looked at once.
    std::set<VersionId> seen;
    std::vector<VersionId> toSee { was };
    while (!toSee.empty()) {
        const VersionId at = toSee.back();
        toSee.pop_back();
        // The seen set stops cycles where two versions each won against the other.
        if (!seen.insert(at).second)
            continue;
        // was itself never counts. Reaching is, or any ancestor of is, means is descends from a
        // winner.
        if (at != was && (at == is || lineage.isAncestor(at, is)))
            return true;
        for (const auto& [lost, won] : winners)
            if (lost == at || lineage.isAncestor(at, lost))
                toSee.insert(toSee.end(), won.begin(), won.end());
    }
    return false;
}

bool SyncModel::newerRecordCopied(const Databases& before, const std::string& key, const Held& now, const Held& was)
{
    // Equal stamps do not count as newer. Example: now.stamp 300 against was.stamp 300 gives
    // false.
    if (now.stamp <= was.stamp)
        return false;
    return std::any_of(before.begin(), before.end(), [&](const auto& database) {
        const auto found = database.second.find(key);
        // The whole Held must match a record some database held before the run, so a merged record
        // with a new stamp does not qualify.
        return found != database.second.end() && found->second == now;
    });
}

bool SyncModel::supersededByDeletion(VersionId id) const
{
    // Through the chain of conflict winners, each version looked at once
    // (two versions may each have won against the other).
    std::set<VersionId> seen;
    std::vector<VersionId> toSee { id };
    while (!toSee.empty()) {
        const VersionId at = toSee.back();
        toSee.pop_back();
        if (!seen.insert(at).second)
            continue;
        // The starting version's own deletion is deletedByPerson's case, not this one.
        if (at != id && deletedByPerson(at))
            return true;
        for (VersionId deleted : personDeleted_)
            if (deletedByPerson(deleted) && isAncestor(at, deleted))
                return true;
        if (const auto won = winners_.find(at); won != winners_.end())
            toSee.insert(toSee.end(), won->second.begin(), won->second.end());
    }
    return false;
}

std::set<std::string> SyncModel::deletedKeys() const
{
    std::set<std::string> keys;
    for (VersionId id : personDeleted_)
        if (deletedByPerson(id))
            keys.insert(version(id).key);
    return keys;
}

std::string SyncModel::describe(VersionId id) const
{
    const Version& v = version(id);
    std::ostringstream text;
    text << textOf(id) << " (key " << v.key << ", ";
    if (v.parent == 0)
        text << "new";
    else
        text << "edited from " << textOf(v.parent);
    // Stamps are in units of 1e-7 day, printed as the raw integer with that exponent.
    text << ", stamp " << v.stamp << "e-7";
    if (deletedByPerson(id))
        text << ", deleted by a person";
    if (takenAwayByUndoOrRestore(id))
        text << ", taken away by an undo or restore";
    text << ')';
    return text.str();
}

std::string SyncModel::describeNote(VersionId id) const
{
    const Version& w = note(id);
    return noteTextOf(id) + " (key " + w.key + ", " + (w.parent == 0 ? "new" : "edited from " + noteTextOf(w.parent))
        + ")";
}

std::int64_t SyncModel::latestStamp(const Databases& before, const std::string& key, VersionId id) const
{
    // A note or a merge can move a record's stamp past its version's. Example: v4 made at 100 and
    // held by P1 with stamp 150 gives 150.
    std::int64_t latest = version(id).stamp;
    for (const auto& [name, held] : before)
        if (const auto found = held.find(key); found != held.end() && found->second.version == id)
            latest = std::max(latest, found->second.stamp);
    return latest;
}

std::vector<std::string> SyncModel::judgeNotes(
    const Databases& before, const Databases& after, const RunReport& report) const
{
    const std::set<std::string>& conflicts = report.conflicts;
    const WithoutBase& withoutBase = report.withoutBase;
    std::vector<std::string> broken;
    for (const auto& [name, held] : before) {
        const Holdings& now = after.at(name);
        for (const auto& [key, was] : held) {
            const auto found = now.find(key);
            // Removed keys are left to the record rules in judgeRun, and reported conflicts may
            // change the Location freely.
            if (found == now.end() || conflicts.count(key) != 0)
                continue;
            // A new record under the key has a Location of its own: the
            // record's rules judge it.
            const VersionId is = found->second.note;
            // A different root means a new record under a reused key with a lineage of its own.
            // Each further clause is one allowed way to replace a Location.
            if (is == was.note || notes_.root(is) != notes_.root(was.note) || notes_.isAncestor(was.note, is)
                || notesBroughtBack_.count(is) != 0 || notesTakenAway_.count(was.note) != 0
                || gaveWayTo(notes_, noteWinners_, was.note, is) || deletedByPerson(was.version)
                || supersededByDeletion(was.version)
                || (withoutBase.has(key) && newerRecordCopied(before, key, found->second, was)))
                continue;
            broken.push_back(name + ": replaced the Location " + describeNote(was.note) + " of " + describe(was.version)
                + " by " + (notes_.isAncestor(is, was.note) ? "its ancestor " : "the concurrent ") + describeNote(is)
                + " in " + describe(found->second.version) + ", though the run reported no conflict");
        }
    }
    return broken;
}

std::vector<std::string> SyncModel::judgeRun(
    const Databases& before, const Databases& after, Phase phase, const RunReport& report) const
{
    const std::set<std::string>& conflicts = report.conflicts;
    const WithoutBase& withoutBase = report.withoutBase;
    std::vector<std::string> broken = judgeNotes(before, after, report);
    for (const auto& [name, held] : before) {
        const Holdings& now = after.at(name);
        for (const auto& [key, record] : held) {
            const VersionId was = record.version;
            const auto found = now.find(key);
            if (found == now.end()) {
                // Deleted: only what a person deleted, or an older version
                // of it (the person deleted the record having seen more).
                if (!deletedByPerson(was) && !supersededByDeletion(was) && !deletionStillCarried(was, name))
                    broken.push_back(name + ": deleted " + describe(was) + ", which no person deleted");
                continue;
            }
            const VersionId is = found->second.version;
            // A version that gave way to another once may give way to it
            // again wherever later runs spread the winner.
            if (is == was || isAncestor(was, is) || (phase == Phase::Convergence && conflicts.count(key) != 0)
                || deletedByPerson(was) || supersededByDeletion(was) || gaveWayTo(versions_, winners_, was, is))
                continue;
            // A version a person brought back (an undo, a restored copy) is
            // the person's own choice again, beside its descendants. A run
            // without a base keeps the newer record whole, and a note
            // makes a record newer than its version: it may hold an older
            // one.
            if (isAncestor(is, was) && broughtBack_.count(is) == 0
                && !(withoutBase.has(key) && newerRecordCopied(before, key, found->second, record))) {
                broken.push_back(name + ": replaced " + describe(was) + " by its ancestor " + describe(is));
                continue;
            }
            // Newer wins by the records' stamps, which a note or a merge
            // moves past their version's: the stamp the winner's record had
            // anywhere before the run against the loser's here.
            const bool laterEditMerged = report.merges.count(key) != 0 && version(is).stamp > version(was).stamp;
            // Only the Random phase checks stamps, and a tie is broken. Example: the winner's
            // latest stamp 200 against the loser's 200 is reported.
            if (phase == Phase::Random && latestStamp(before, key, is) <= record.stamp && !laterEditMerged)
                broken.push_back(name + ": replaced " + describe(was) + " by the concurrent " + describe(is)
                    + ", whose record's stamp was not later (" + std::to_string(latestStamp(before, key, is))
                    + "e-7 against " + std::to_string(record.stamp) + "e-7)");
        }
    }

    // No record lost: a key held before with a version no person deleted is
    // held somewhere after.
    std::map<std::string, std::set<VersionId>> heldBefore;
    // Every version each key held in any database, so one undeleted version is enough to flag a
    // lost key.
    for (const auto& [name, held] : before)
        for (const auto& [key, record] : held)
            heldBefore[key].insert(record.version);
    std::set<std::string> heldAfter;
    for (const auto& [name, held] : after)
        for (const auto& [key, record] : held)
            heldAfter.insert(key);
    for (const auto& [key, ids] : heldBefore) {
        if (heldAfter.count(key) != 0)
            continue;
        for (VersionId id : ids) {
            if (!deletedByPerson(id) && !supersededByDeletion(id)) {
                broken.push_back(
                    "record " + key + " is gone from every database, though no person deleted " + describe(id));
                // One message per lost key, naming the first undeleted version found.
                break;
            }
        }
    }
    return broken;
}

} // namespace corvane::test::model
