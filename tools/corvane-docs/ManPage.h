#pragma once

#include "base/ProgramDoc.h"

#include <string>

namespace corvane {

// The manual page of a program in section 1, as troff (man macros).
std::string manPage(const ProgramDoc& doc);

} // namespace corvane
