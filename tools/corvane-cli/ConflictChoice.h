#pragma once

#include "sync/ResultGrids.h"

#include <QString>

#include <optional>
#include <ostream>

namespace corvane {
class Wizard;
}

namespace corvane::cli {

// What a run does with a record marked as a conflict (--conflicts=...).
// Where the record merges field by field, the mode decides only the fields
// changed differently on both sides; every other field is still merged.
enum class ConflictMode {
    Newer, // the analysis's recommendation: the newer stamp wins
    Primary, // the primary's version (or field) goes to the secondary
    Secondary, // the secondary's version (or field) goes to the primary
    Skip, // neither: the row is set to "Ignore"
};

std::optional<ConflictMode> conflictModeNamed(const QString& name);

// Sets the direction of every conflict row by mode, which decides them all;
// returns how many rows are conflicts.
int applyConflictMode(Wizard& wizard, ConflictMode mode);

// The rows that merge and the conflict rows, one line each (key,
// direction, and for a conflict why), then a line for each field a merge
// takes from one side or both and each field changed on both sides.
// Nothing for a list with no row.
void printMergesAndConflicts(std::ostream& out, const Wizard& wizard);

} // namespace corvane::cli
