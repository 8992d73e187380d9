#pragma once

#include <string>

namespace corvane::engine {

// File steps for building a new file beside its final name and publishing it
// in one step, so that no reader ever sees it half-written and nothing that
// is already there gets replaced.

// Creates a new empty file whose name begins with prefix, in the same folder,
// and returns its name; empty when none could be created.
std::string claimNewFile(const std::string& prefix);
// Moves from to to unless to exists. 0 on success, else the errno value
// (EEXIST when to is in the way).
int publishNoReplace(const std::string& from, const std::string& to);
// Flushes the folder holding path, so that a rename in it is on disk.
void syncParentFolder(const std::string& path);
// Writes bytes into the existing file at path and flushes them to disk.
bool writeAndSync(const std::string& path, const std::string& bytes);

} // namespace corvane::engine
