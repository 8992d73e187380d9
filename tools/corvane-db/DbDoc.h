#pragma once

#include "base/ProgramDoc.h"

namespace corvane {

// corvane-db's command line: its commands and options, the source of its
// --help, its manual page and its bash completion.
const ProgramDoc& dbDoc();

} // namespace corvane
