#pragma once

// The versions of one person-edited field of the model's records, each
// knowing the version it was edited from. Their names ("v12", "w7": a
// letter per field, then the number) are what the field holds on disk.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::test::model {

using VersionId = int; // 1, 2, 3, ... within one field; 0: none

struct Version {
    VersionId id = 0;
    std::string key;
    VersionId parent = 0; // the version this one was edited from; 0 for a new record
    std::int64_t stamp = 0; // the record's stamp when a person made it: units of 1e-7 day since 1899-12-30 00:00 UTC
};

class Lineage {
public:
    explicit Lineage(char letter)
        : letter_(letter)
    {
    }

    VersionId make(const std::string& key, VersionId parent, std::int64_t stamp)
    {
        const VersionId id = static_cast<VersionId>(versions_.size()) + 1;
        versions_.push_back(Version { id, key, parent, stamp });
        return id;
    }
    const Version& version(VersionId id) const { return versions_.at(static_cast<std::size_t>(id - 1)); }
    bool known(VersionId id) const { return id >= 1 && id <= static_cast<VersionId>(versions_.size()); }
    std::size_t count() const { return versions_.size(); }

    // The version a field's text names; nullopt when it names none made here.
    std::optional<VersionId> ofText(const std::string& text) const
    {
        if (text.size() < 2 || text.size() > 10 || text.front() != letter_
            || text.find_first_not_of("0123456789", 1) != std::string::npos)
            return std::nullopt;
        const VersionId id = std::stoi(text.substr(1));
        return known(id) ? std::optional(id) : std::nullopt;
    }

    // Whether older is newer's parent, or its parent's parent, and so on.
    bool isAncestor(VersionId older, VersionId newer) const
    {
        for (VersionId at = version(newer).parent; at != 0; at = version(at).parent)
            if (at == older)
                return true;
        return false;
    }

    // The new record's version this one was edited from, through any
    // number of edits (itself for a new record's).
    VersionId root(VersionId id) const
    {
        while (version(id).parent != 0)
            id = version(id).parent;
        return id;
    }

private:
    char letter_;
    std::vector<Version> versions_;
};

} // namespace corvane::test::model
