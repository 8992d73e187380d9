/*
 * Maps small integer handles to open data files and forwards each call to the file or to the
 * record codec. Every call first looks up its handle, then checks its mode and option numbers, and
 * only then reaches the file. Record writes, deletions and rollbacks first drop the read-ahead of
 * every open handle, because two handles may read the same file. Handles come from a counter that
 * wraps to 1 and skips numbers still in use, so 0 is never handed out.
 */
#include "engine/RecordEngine.h"

#include "engine/DataFile.h"
#include "engine/DataFileCreation.h"
#include "engine/FileSchema.h"
#include "engine/RecordCodec.h"

#include <algorithm>
#include <limits>

namespace corvane {

RecordEngine::RecordEngine() = default;

RecordEngine::~RecordEngine()
{
    // The results of these closes are discarded, because a destructor has no way to report them.
    for (auto& [handle, file] : open_)
        file->close(); // commits open batches
}

engine::DataFile* RecordEngine::find(EngineHandle handle)
{
    // Open never issues 0, so this shortcut only skips the search. The search is linear over the
    // open handles.
    if (handle == 0)
        return nullptr;
    const auto it
        = std::find_if(open_.begin(), open_.end(), [handle](const auto& entry) { return entry.first == handle; });
    return it == open_.end() ? nullptr : it->second.get();
}

void RecordEngine::dropReadAhead()
{
    for (auto& [handle, file] : open_)
        file->dropReadAhead();
}

EngineResult RecordEngine::VmxCreate(const std::string& path, DataSetKind kind)
{
    return engine::createDataFile(path, kind);
}

EngineResult RecordEngine::VmxOpen(
    const std::string& path, std::int16_t option, std::int16_t mode, EngineHandle& handle)
{
    if (mode != Vmx::OpenReadOnly && mode != Vmx::OpenReadWrite)
        return Vmx::BadArgument;
    if (option != Vmx::OpenDurable && option != Vmx::OpenScratchCopy)
        return Vmx::BadArgument;
    const auto durability = option == Vmx::OpenScratchCopy ? engine::FileSchema::Durability::Scratch
                                                           : engine::FileSchema::Durability::Durable;
    std::unique_ptr<engine::DataFile> file;
    const EngineResult result = engine::DataFile::open(path, mode == Vmx::OpenReadWrite, durability, file);
    if (result != Vmx::Ok)
        return result;
    // Numbers count up and are not reused before they wrap around (after 2^31
    // opens), so a stale handle does not reach a newer file.
    while (find(nextHandle_))
        nextHandle_ = nextHandle_ == std::numeric_limits<EngineHandle>::max() ? 1 : nextHandle_ + 1;
    handle = nextHandle_;
    nextHandle_ = nextHandle_ == std::numeric_limits<EngineHandle>::max() ? 1 : nextHandle_ + 1;
    open_.emplace_back(handle, std::move(file));
    return Vmx::Ok;
}

EngineResult RecordEngine::VmxClose(EngineHandle handle)
{
    const auto it
        = std::find_if(open_.begin(), open_.end(), [handle](const auto& entry) { return entry.first == handle; });
    if (handle == 0 || it == open_.end())
        return Vmx::BadHandle;
    // The entry is erased even when close fails, so the handle is gone either way and the caller
    // sees the close error once.
    const EngineResult result = it->second->close();
    open_.erase(it);
    return result;
}

EngineResult RecordEngine::VmxInfo(EngineHandle handle, VmxInfoRecord& info)
{
    auto* file = find(handle);
    // Only RecordCount is filled in; the other members of info are left as the caller passed them.
    return file ? file->recordCount(info.RecordCount) : Vmx::BadHandle;
}

EngineResult RecordEngine::VmxBOF(EngineHandle handle, std::int16_t /*option*/)
{
    auto* file = find(handle);
    return file ? file->rewind() : Vmx::BadHandle;
}

EngineResult RecordEngine::VmxScan(EngineHandle handle, const RecordVisitor& visit)
{
    auto* file = find(handle);
    return file ? file->scan(visit) : Vmx::BadHandle;
}

EngineResult RecordEngine::VmxGet(EngineHandle handle, std::int16_t /*option*/, std::int16_t mode, std::string& key,
    const std::string& /*unused*/, std::string& recordKey, RecordData& data)
{
    auto* file = find(handle);
    if (!file)
        return Vmx::BadHandle;
    // Here key is the input and is copied to recordKey on success. In GetNext mode recordKey is
    // filled by the file and then mirrored into key, so both arguments name the record in either
    // mode.
    if (mode == Vmx::GetEqual) {
        const EngineResult result = file->readEqual(key, data);
        if (result == Vmx::Ok)
            recordKey = key;
        return result;
    }
    if (mode == Vmx::GetNext) {
        const EngineResult result = file->next(recordKey, data);
        if (result == Vmx::Ok)
            key = recordKey;
        return result;
    }
    return Vmx::BadArgument;
}

EngineResult RecordEngine::VmxFetchField(EngineHandle handle, const std::string& /*fieldName*/, const RecordData& data,
    std::int16_t fieldNumber, const std::string& format, std::string& value)
{
    // The handle is checked for the error code only; decoding works on data alone. Only text
    // format "$" is accepted.
    if (!find(handle))
        return Vmx::BadHandle;
    if (format != "$" || !engine::RecordCodec::isValidFieldNumber(fieldNumber))
        return Vmx::BadArgument;
    return engine::RecordCodec::fetch(data, fieldNumber, value);
}

EngineResult RecordEngine::VmxPut(
    EngineHandle handle, const std::string& key, const RecordData& data, std::int16_t mode)
{
    auto* file = find(handle);
    if (!file)
        return Vmx::BadHandle;
    if (mode != Vmx::PutAddOrReplace)
        return Vmx::BadArgument;
    // The buffers are dropped before the write, so they are dropped even when put fails. This is
    // harmless, because a dropped buffer keeps its position and simply seeks again.
    dropReadAhead();
    return file->put(key, data);
}

EngineResult RecordEngine::VmxDelete(EngineHandle handle, const std::string& key)
{
    auto* file = find(handle);
    if (!file)
        return Vmx::BadHandle;
    dropReadAhead();
    return file->remove(key);
}

EngineResult RecordEngine::VmxReadDict(
    EngineHandle handle, const std::string& name, std::string& value, std::int16_t option)
{
    auto* file = find(handle);
    if (!file)
        return Vmx::BadHandle;
    if (option != Vmx::DictExact)
        return Vmx::BadArgument;
    return file->readDict(name, value);
}

EngineResult RecordEngine::VmxWriteDict(EngineHandle handle, const std::string& name, const std::string& value)
{
    // No read-ahead is dropped here, because the read-ahead buffers records and dictionary entries
    // are stored apart from them.
    auto* file = find(handle);
    return file ? file->writeDict(name, value) : Vmx::BadHandle;
}

EngineResult RecordEngine::VmxListDict(EngineHandle handle, std::vector<std::pair<std::string, std::string>>& entries)
{
    auto* file = find(handle);
    return file ? file->listDict(entries) : Vmx::BadHandle;
}

EngineResult RecordEngine::VmxDataSet(EngineHandle handle, DataSetKind& kind)
{
    auto* file = find(handle);
    if (!file)
        return Vmx::BadHandle;
    kind = file->kind();
    return Vmx::Ok;
}

EngineResult RecordEngine::VmxBeginBatch(EngineHandle handle)
{
    auto* file = find(handle);
    return file ? file->beginBatch() : Vmx::BadHandle;
}

EngineResult RecordEngine::VmxCommitBatch(EngineHandle handle)
{
    auto* file = find(handle);
    // Commit needs no drop, because every write inside the batch already dropped the buffers.
    return file ? file->commitBatch() : Vmx::BadHandle;
}

EngineResult RecordEngine::VmxRollbackBatch(EngineHandle handle)
{
    auto* file = find(handle);
    if (!file)
        return Vmx::BadHandle;
    // Rollback restores records that a buffer refilled during the batch may hold in their changed
    // form, so every buffer must go.
    dropReadAhead();
    return file->rollbackBatch();
}

EngineResult RecordEngine::VmxStoreField(RecordData& data, std::int16_t fieldNumber, const std::string& value)
{
    // This call is static and takes no handle, so it works on a record being built before any file
    // is open.
    return engine::RecordCodec::store(data, fieldNumber, value);
}

} // namespace corvane
