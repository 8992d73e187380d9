#include "model/SyncModel.h"

#include <sstream>

namespace corvane::test::model {

VersionId SyncModel::make(const std::string& key, VersionId parent, std::int64_t stamp)
{
    const VersionId id = static_cast<VersionId>(versions_.size()) + 1;
    versions_.push_back(Version { id, key, parent, stamp });
    return id;
}

std::optional<VersionId> SyncModel::versionOfText(const std::string& text) const
{
    if (text.size() < 2 || text.front() != 'v' || text.find_first_not_of("0123456789", 1) != std::string::npos
        || text.size() > 10)
        return std::nullopt;
    const VersionId id = std::stoi(text.substr(1));
    return known(id) ? std::optional(id) : std::nullopt;
}

bool SyncModel::isAncestor(VersionId older, VersionId newer) const
{
    for (VersionId at = version(newer).parent; at != 0; at = version(at).parent)
        if (at == older)
            return true;
    return false;
}

void SyncModel::personDeletes(VersionId id)
{
    personDeleted_.insert(id);
    broughtBackIn_.erase(id); // deleted again, everywhere
}

bool SyncModel::deletionStillCarried(VersionId id, const std::string& database) const
{
    const auto back = broughtBackIn_.find(id);
    return personDeleted_.count(id) != 0 && back != broughtBackIn_.end() && back->second.count(database) == 0;
}

void SyncModel::noteCopiesOfBroughtBack(const Databases& before, const Databases& after)
{
    for (const auto& [name, held] : after)
        for (const auto& [key, id] : held) {
            const auto back = broughtBackIn_.find(id);
            const auto was = before.at(name).find(key);
            if (back != broughtBackIn_.end() && (was == before.at(name).end() || was->second != id))
                back->second.insert(name);
        }
}

void SyncModel::personRestores(const std::string& database, const Holdings& before, const Holdings& after)
{
    for (const auto& [key, id] : after) {
        const auto was = before.find(key);
        if (was == before.end() || was->second != id) {
            if (personDeleted_.count(id) != 0)
                broughtBackIn_[id].insert(database);
            takenAway_.erase(id);
            broughtBack_.insert(id);
        }
    }
    for (const auto& [key, id] : before) {
        const auto now = after.find(key);
        if (now == after.end() || now->second != id)
            takenAway_.insert(id);
    }
}

void SyncModel::noteConflictChoices(
    const Databases& before, const Databases& after, const std::set<std::string>& conflicts)
{
    for (const auto& [name, held] : after)
        for (const auto& [key, id] : held) {
            const Holdings& was = before.at(name);
            const auto found = was.find(key);
            if (conflicts.count(key) != 0 && found != was.end() && found->second != id)
                broughtBack_.insert(id);
        }
}

void SyncModel::noteConflictLosers(const Databases& before, const Databases& after)
{
    for (const auto& [name, held] : after)
        for (const auto& [key, id] : held) {
            const Holdings& was = before.at(name);
            const auto found = was.find(key);
            if (found != was.end() && found->second != id && !isAncestor(found->second, id))
                winners_[found->second].insert(id);
        }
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
    text << ", stamp " << v.stamp << "e-7";
    if (deletedByPerson(id))
        text << ", deleted by a person";
    if (takenAwayByUndoOrRestore(id))
        text << ", taken away by an undo or restore";
    text << ')';
    return text.str();
}

std::vector<std::string> SyncModel::judgeRun(
    const Databases& before, const Databases& after, Phase phase, const std::set<std::string>& conflicts) const
{
    std::vector<std::string> broken;
    for (const auto& [name, held] : before) {
        const Holdings& now = after.at(name);
        for (const auto& [key, was] : held) {
            const auto found = now.find(key);
            if (found == now.end()) {
                // Deleted: only what a person deleted, or an older version
                // of it (the person deleted the record having seen more).
                if (!deletedByPerson(was) && !supersededByDeletion(was) && !deletionStillCarried(was, name))
                    broken.push_back(name + ": deleted " + describe(was) + ", which no person deleted");
                continue;
            }
            const VersionId is = found->second;
            if (is == was || isAncestor(was, is) || (phase == Phase::Convergence && conflicts.count(key) != 0)
                || deletedByPerson(was) || supersededByDeletion(was))
                continue;
            // A version a person brought back (an undo, a restored copy) is
            // the person's own choice again, beside its descendants.
            if (isAncestor(is, was) && broughtBack_.count(is) == 0) {
                broken.push_back(name + ": replaced " + describe(was) + " by its ancestor " + describe(is));
                continue;
            }
            if (phase == Phase::Random && version(is).stamp <= version(was).stamp)
                broken.push_back(name + ": replaced " + describe(was) + " by the concurrent " + describe(is)
                    + ", whose stamp is not later");
        }
    }

    // No record lost: a key held before with a version no person deleted is
    // held somewhere after.
    std::map<std::string, std::set<VersionId>> heldBefore;
    for (const auto& [name, held] : before)
        for (const auto& [key, id] : held)
            heldBefore[key].insert(id);
    std::set<std::string> heldAfter;
    for (const auto& [name, held] : after)
        for (const auto& [key, id] : held)
            heldAfter.insert(key);
    for (const auto& [key, ids] : heldBefore) {
        if (heldAfter.count(key) != 0)
            continue;
        for (VersionId id : ids) {
            if (!deletedByPerson(id) && !supersededByDeletion(id)) {
                broken.push_back(
                    "record " + key + " is gone from every database, though no person deleted " + describe(id));
                break;
            }
        }
    }
    return broken;
}

} // namespace corvane::test::model
