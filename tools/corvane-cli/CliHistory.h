#pragma once

#include "CliOptions.h"

namespace corvane::cli {

// "history", "show RUN", "undo RUN [--dry-run]": the recovery journal's runs.
// Answers the exit code.
int runJournalCommand(const ParsedCommandLine& parsed);

} // namespace corvane::cli
