#pragma once

#include "engine/EngineTypes.h"
#include "engine/RecordLayout.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

namespace engine {
class DataFile;
}

// The record engine: keyed record databases stored as SQLite files.
//
// Every call takes a handle first and answers an EngineResult (Vmx::Ok on
// success). A handle of 0, or one already closed, makes any call fail with
// Vmx::BadHandle and change nothing; closing such a handle is harmless.
// Outside a batch every write and deletion is on disk when its call returns
// (in the file, not flushed, for a database opened as a scratch copy).
// Inside a batch (VmxBeginBatch .. VmxCommitBatch) writes are grouped into one
// transaction; closing a handle commits an open batch.
//
// Not thread-safe: one engine object per thread.
class RecordEngine {
public:
    RecordEngine();
    ~RecordEngine();
    RecordEngine(const RecordEngine&) = delete;
    RecordEngine& operator=(const RecordEngine&) = delete;

    // A new empty database at path, and its companion (.ism) describing the
    // layout. Vmx::AlreadyExists when either file is in the way.
    EngineResult VmxCreate(const std::string& path, DataSetKind kind);

    // mode Vmx::OpenReadWrite (3) or Vmx::OpenReadOnly (1); option
    // Vmx::OpenDurable (0) or Vmx::OpenScratchCopy (1).
    // Mode 3 answers Vmx::ReadOnly when the file cannot be written or is locked.
    EngineResult VmxOpen(const std::string& path, std::int16_t option, std::int16_t mode, EngineHandle& handle);
    EngineResult VmxClose(EngineHandle handle);
    EngineResult VmxInfo(EngineHandle handle, VmxInfoRecord& info);

    // Positions before the first record, for reads in Vmx::GetNext mode.
    EngineResult VmxBOF(EngineHandle handle, std::int16_t option);
    // Vmx::GetNext: the record after the previous one in key order (bytewise),
    // Vmx::EndOfRecords after the last. Vmx::GetEqual: the record whose key
    // equals key. recordKey and data receive the record.
    EngineResult VmxGet(EngineHandle handle, std::int16_t option, std::int16_t mode, std::string& key,
        const std::string& unused, std::string& recordKey, RecordData& data);
    // Every record in key order, handed to visit as it lies in SQLite's own
    // buffers (valid during that call only, never copied): for a reader that
    // needs a few fields of every record and keeps none of them whole.
    // visit answers false to stop the walk. Vmx::EndOfRecords after the last
    // record, Vmx::Ok when visit stopped it, or the read error that ended it.
    // The walk reads in blocks, holding no lock between them; a write through
    // the handle from visit is not allowed.
    using RecordVisitor = std::function<bool(std::string_view key, std::string_view data)>;
    EngineResult VmxScan(EngineHandle handle, const RecordVisitor& visit);
    // One field of a record read by VmxGet, as text (format "$"); fieldName
    // unused. A field the record does not hold reads as an empty text.
    EngineResult VmxFetchField(EngineHandle handle, const std::string& fieldName, const RecordData& data,
        std::int16_t fieldNumber, const std::string& format, std::string& value);
    // mode Vmx::PutAddOrReplace: adds the record or replaces the one with that key.
    EngineResult VmxPut(EngineHandle handle, const std::string& key, const RecordData& data, std::int16_t mode);
    EngineResult VmxDelete(EngineHandle handle, const std::string& key);

    // Vmx::NotFound (1) when the dictionary has no entry of that name.
    EngineResult VmxReadDict(EngineHandle handle, const std::string& name, std::string& value, std::int16_t option);
    EngineResult VmxWriteDict(EngineHandle handle, const std::string& name, const std::string& value);
    // The whole dictionary in name order.
    EngineResult VmxListDict(EngineHandle handle, std::vector<std::pair<std::string, std::string>>& entries);
    // The layout the database was created with.
    EngineResult VmxDataSet(EngineHandle handle, DataSetKind& kind);

    EngineResult VmxBeginBatch(EngineHandle handle);
    EngineResult VmxCommitBatch(EngineHandle handle);
    // Discards every write of the open batch. For callers that must leave a
    // file untouched when a batch fails part-way (closing would commit it).
    EngineResult VmxRollbackBatch(EngineHandle handle);

    // Sets field fieldNumber (1..999) of a record being built; an empty value
    // removes the field.
    static EngineResult VmxStoreField(RecordData& data, std::int16_t fieldNumber, const std::string& value);

private:
    engine::DataFile* find(EngineHandle handle);
    // A write through one handle makes the read-ahead of every handle stale
    // (two handles may name the same file).
    void dropReadAhead();

    std::vector<std::pair<EngineHandle, std::unique_ptr<engine::DataFile>>> open_;
    EngineHandle nextHandle_ = 1;
};

} // namespace corvane
