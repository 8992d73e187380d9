#pragma once

#include "engine/EngineTypes.h"
#include "engine/RecordLayout.h"

#include <string>

namespace corvane::engine {

// Makes a new, empty data file of kind at path and its companion. Both are
// built under temporary names beside their final ones and then moved into
// place without replacing anything, so a failure leaves neither half-written
// and a file in the way stays untouched (Vmx::AlreadyExists).
EngineResult createDataFile(const std::string& path, DataSetKind kind);

} // namespace corvane::engine
