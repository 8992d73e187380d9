#pragma once

#include "database/DataSetTable.h"
#include "database/RecordCollection.h"
#include "engine/EngineTypes.h"

#include <QString>

#include <cstdint>

namespace corvane {

class RecordEngine;
class UserInterface;

// How a walk over one database ended.
struct ScanOutcome {
    // Every record the engine counts was read and collected, and the walk
    // ended at the end of the records. When false, the records collected are
    // only part of the database and must not be compared as if they were all.
    bool complete = false;
    std::int64_t recordsRead = 0;
    std::int32_t recordCount = 0; // as the engine reported it before the walk
};

// Walks the database behind handle from its first record to its last and
// adds, for each record, its key (prefixed with the row's type letter) and
// its last-modified stamp to collection. Progress is reported after every
// read attempt with statusText as the caption.
ScanOutcome ScanDatabase(RecordEngine& engine, const DataSetTable& table, int row, RecordCollection& collection,
    EngineHandle handle, const QString& statusText, UserInterface& ui);

} // namespace corvane
