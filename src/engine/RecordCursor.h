#pragma once

#include "engine/EngineTypes.h"
#include "engine/SqlStatement.h"

#include <cstddef>
#include <string>
#include <vector>

namespace corvane::engine {

// The position of next-record reads on one handle, with a read-ahead buffer.
//
// A refill steps "records after the last key returned, in key order" for a
// bounded block of rows, copies them into one byte arena and resets the
// statement, so no read lock is held between engine calls. Reads are then
// served from the arena. Any write on the database drops the buffer; the next
// read seeks again after the last key returned, so it sees the change.
//
// Invariant: when positioned, the records before the position have been
// returned (or skipped by a keyed read) and the buffer holds, in key order, the
// records after the last one returned as they were at the last refill.
class RecordCursor {
public:
    // Before the first record.
    void rewind();
    // Just after key (a keyed read found it).
    void positionAfter(const std::string& key);
    // Forgets the read-ahead; the position stays.
    void dropBuffer();
    bool isPositioned() const { return positioned_; }

    // The next record, via seekAfter ("SELECT key, data FROM records WHERE key >
    // ?1 ORDER BY key") when the buffer is used up. Vmx::NotPositioned before
    // rewind(); Vmx::EndOfRecords after the last record; a read error leaves
    // the position as it was.
    EngineResult next(SqlStatement& seekAfter, std::string& key, std::string& data);

private:
    struct Row {
        std::size_t keyOffset;
        std::size_t keySize;
        std::size_t dataOffset;
        std::size_t dataSize;
    };

    EngineResult refill(SqlStatement& seekAfter);
    // Moves the key of the last row served out of the buffer into lastKey_.
    void rememberLastServed();

    bool positioned_ = false;
    bool hasLastKey_ = false; // false: before the first record
    std::string lastKey_; // valid when hasLastKey_ and the buffer has served no row
    std::string arena_; // keys and data of the buffered rows, back to back
    std::vector<Row> rows_;
    std::size_t nextRow_ = 0;
};

} // namespace corvane::engine
