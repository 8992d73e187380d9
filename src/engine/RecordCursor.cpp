#include "engine/RecordCursor.h"

#include "engine/SqliteResult.h"

#include <string_view>

namespace corvane::engine {

namespace {

// A block: enough rows to make the seek per block negligible, few enough to
// keep the buffer small (records are a few hundred bytes).
constexpr std::size_t BlockRows = 512;
constexpr std::size_t BlockBytes = 1024 * 1024;

} // namespace

void RecordCursor::rewind()
{
    positioned_ = true;
    hasLastKey_ = false;
    lastKey_.clear();
    rows_.clear();
    nextRow_ = 0;
}

void RecordCursor::positionAfter(const std::string& key)
{
    positioned_ = true;
    hasLastKey_ = true;
    lastKey_ = key;
    rows_.clear();
    nextRow_ = 0;
}

void RecordCursor::dropBuffer()
{
    rememberLastServed();
    rows_.clear();
    nextRow_ = 0;
}

void RecordCursor::rememberLastServed()
{
    if (nextRow_ == 0)
        return;
    const Row& row = rows_[nextRow_ - 1];
    lastKey_.assign(arena_, row.keyOffset, row.keySize);
    hasLastKey_ = true;
}

EngineResult RecordCursor::next(SqlStatement& seekAfter, std::string& key, std::string& data)
{
    if (!positioned_)
        return Vmx::NotPositioned;
    if (nextRow_ >= rows_.size()) {
        const EngineResult result = refill(seekAfter);
        if (result != Vmx::Ok)
            return result;
        if (rows_.empty())
            return Vmx::EndOfRecords;
    }
    const Row& row = rows_[nextRow_++];
    key.assign(arena_, row.keyOffset, row.keySize);
    data.assign(arena_, row.dataOffset, row.dataSize);
    return Vmx::Ok;
}

EngineResult RecordCursor::refill(SqlStatement& seekAfter)
{
    rememberLastServed();
    rows_.clear();
    nextRow_ = 0;
    arena_.clear();
    StatementReset resetOnExit(seekAfter);
    // An empty BLOB sorts before every key (keys are never empty): the start.
    seekAfter.bindBlob(1, hasLastKey_ ? std::string_view(lastKey_) : std::string_view());
    int rc = SQLITE_ROW;
    while (rows_.size() < BlockRows && arena_.size() < BlockBytes && (rc = seekAfter.step()) == SQLITE_ROW) {
        const auto rowKey = seekAfter.columnBlob(0);
        const auto rowData = seekAfter.columnBlob(1);
        rows_.push_back({ arena_.size(), rowKey.size(), arena_.size() + rowKey.size(), rowData.size() });
        arena_.append(rowKey);
        arena_.append(rowData);
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        rows_.clear(); // the position stays after lastKey_
        return engineResultOf(rc);
    }
    return Vmx::Ok;
}

} // namespace corvane::engine
