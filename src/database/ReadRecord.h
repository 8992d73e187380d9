#pragma once

#include "engine/EngineTypes.h"

#include <optional>
#include <string>

namespace corvane {

class RecordEngine;

// Reads the record under key ("1234", without the type letter) from the
// database behind handle: found holds its data, or nullopt when there is no
// such record. False when it could not be read.
bool readRecordData(
    RecordEngine& engine, EngineHandle handle, const std::string& key, std::optional<RecordData>& found);

} // namespace corvane
