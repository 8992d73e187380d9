/*
 * Hashes the record's bytes with 64-bit FNV-1a, mapping a zero result to 1.
 */
#include "database/RecordDigest.h"

namespace corvane {

std::uint64_t recordDigest(std::string_view data)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : data) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash == 0 ? 1 : hash;
}

} // namespace corvane
