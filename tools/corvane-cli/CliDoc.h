#pragma once

#include "base/ProgramDoc.h"

namespace corvane::cli {

// corvane-cli's command line: the options its parser accepts and the source
// of its --help, its manual page and its bash completion.
const ProgramDoc& cliDoc();

} // namespace corvane::cli
