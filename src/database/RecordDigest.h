#pragma once

#include <cstdint>
#include <string_view>

namespace corvane {

// A digest of a record's data exactly as the engine returns it: two copies of
// a record made by Synchronize have the same digest, and an edit that kept
// the stamp still shows as a different digest. 64-bit FNV-1a: stable across
// machines and versions, since the record state keeps it on disk. Never 0,
// so 0 can stand for "not known".
std::uint64_t recordDigest(std::string_view data);

} // namespace corvane
