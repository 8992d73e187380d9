#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// A number naming an open database; 0 names none.
using EngineHandle = std::int32_t;
// 0 means success; see the Vmx constants for the others.
using EngineResult = std::int16_t;
// A record as the engine stores it: numbered text fields in an opaque
// encoding. Copy it between databases unchanged; read fields with
// RecordEngine::VmxFetchField.
using RecordData = std::string;

namespace Vmx {

// Result codes.
inline constexpr EngineResult Ok = 0;
inline constexpr EngineResult NotFound = 1; // no record or dictionary entry with that key or name
inline constexpr EngineResult EndOfRecords = 2; // a next-record read found no record after the current one
inline constexpr EngineResult ReadOnly = 3; // open mode 3 refused: the file is read-only or locked; mode 1 may work
inline constexpr EngineResult BadHandle = 10; // handle 0, unknown or already closed
inline constexpr EngineResult NotADatabase = 11; // the file is missing, not a database of ours, or of an unknown layout
inline constexpr EngineResult Corrupt = 12; // the file is damaged or truncated
inline constexpr EngineResult IoError = 13; // the file system refused a read or write
inline constexpr EngineResult BadArgument = 14; // an unknown mode, an empty key, a field number out of range
inline constexpr EngineResult AlreadyExists = 15; // create found a file in the way
inline constexpr EngineResult NotPositioned = 16; // a next-record read without VmxBOF first
inline constexpr EngineResult WriteRefused = 17; // a write on a database opened read-only
inline constexpr EngineResult Busy = 18; // another program held the file locked beyond the wait
inline constexpr EngineResult DiskFull = 19; // the disk, or the user's quota on it, has no room for the write

// Open modes.
inline constexpr std::int16_t OpenReadOnly = 1;
inline constexpr std::int16_t OpenReadWrite = 3;
// VmxOpen options: every commit flushed to disk before it returns, or (for a
// private copy that is rebuilt from elsewhere after a crash) written to the
// file without a flush.
inline constexpr std::int16_t OpenDurable = 0;
inline constexpr std::int16_t OpenScratchCopy = 1;
// VmxGet read modes.
inline constexpr std::int16_t GetEqual = 16385;
inline constexpr std::int16_t GetNext = 16386;
// VmxPut mode: add the record, or replace the one with the same key.
inline constexpr std::int16_t PutAddOrReplace = 16384;
// VmxReadDict option: exact name.
inline constexpr std::int16_t DictExact = 1;

} // namespace Vmx

// What VmxInfo reports about an open database.
struct VmxInfoRecord {
    std::int32_t RecordCount = 0;
};

} // namespace corvane
