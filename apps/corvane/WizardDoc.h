#pragma once

#include "base/ProgramDoc.h"

namespace corvane {

// The wizard's command line, the source of its --help and its manual page.
const ProgramDoc& wizardDoc();

} // namespace corvane
