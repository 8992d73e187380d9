#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// One scanned record: what the analysis needs of it and nothing more, so a
// million of them fit in memory. Keys and stamps are short enough for the
// strings' inline buffers (a type letter and a key; "#######.#######").
struct SyncData {
    std::string PrimaryKey; // TypeCode followed by the record's key: "A1234"
    std::string LastMod; // the stamp field exactly as the engine delivered it
    std::int16_t DataSetNumber = 0; // the data-set row (1..3) the record came from
    std::uint64_t Digest = 0; // RecordDigest of the record's data; 0 when not known
};

} // namespace corvane
