#pragma once

#include "engine/EngineTypes.h"

#include <string>

namespace corvane {

// A short English description of an engine result, for messages of tools
// and logs: "the file is damaged or truncated".
std::string engineResultText(EngineResult result);

} // namespace corvane
