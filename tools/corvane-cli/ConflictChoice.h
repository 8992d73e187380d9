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
enum class ConflictMode {
    Newer, // the analysis's recommendation: the newer stamp wins
    Primary, // the primary's version goes to the secondary
    Secondary, // the secondary's version goes to the primary
    Skip, // neither: the row is set to "Ignore"
};

std::optional<ConflictMode> conflictModeNamed(const QString& name);

// Sets the direction of every conflict row by mode; returns how many rows
// are conflicts.
int applyConflictMode(Wizard& wizard, ConflictMode mode);

// The conflict rows, one line each: key, direction, and why. Nothing when
// there is none.
void printConflicts(std::ostream& out, const DetailsGrid& details);

} // namespace corvane::cli
