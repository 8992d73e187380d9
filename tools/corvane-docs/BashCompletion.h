#pragma once

#include "base/ProgramDoc.h"

#include <string>

namespace corvane {

// A bash completion script for a program (needs the bash-completion
// package's helpers: _init_completion, _filedir).
std::string bashCompletion(const ProgramDoc& doc);

} // namespace corvane
