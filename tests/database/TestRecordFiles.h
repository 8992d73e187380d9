#pragma once

// Real database files for the core's tests, written and read through the
// record engine. Header-only: the database, sync and app tests share it.

#include "database/TimeStamps.h"
#include "engine/RecordEngine.h"
#include "engine/RecordLayout.h"

#include <QString>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace corvane::test {

// One record: its key, its last-modified stamp, and any other fields.
struct TestRecord {
    std::string key;
    std::string stamp;
    std::map<int, std::string> fields {};
};

// A stamp text of a number of days since 1899-12-30 UTC, in the user's locale.
inline std::string stampOf(double days)
{
    return stampText(days, userLocale());
}

// Creates the database file at path (and its companion) holding exactly these
// records and dictionary entries. The logged field (subject, title, file-as)
// holds "Logged " + key unless the record gives it.
inline void writeDatabase(const QString& path, DataSetKind kind, const std::vector<TestRecord>& records,
    const std::map<std::string, std::string>& dictionary = {})
{
    RecordEngine engine;
    ASSERT_EQ(engine.VmxCreate(path.toStdString(), kind), Vmx::Ok) << path.toStdString();
    EngineHandle handle = 0;
    ASSERT_EQ(engine.VmxOpen(path.toStdString(), 0, Vmx::OpenReadWrite, handle), Vmx::Ok);
    const RecordLayout& layout = layoutOf(kind);
    engine.VmxBeginBatch(handle);
    for (const TestRecord& record : records) {
        RecordData data;
        RecordEngine::VmxStoreField(data, layout.lastModifiedField, record.stamp);
        RecordEngine::VmxStoreField(data, layout.deletionLogField, "Logged " + record.key);
        for (const auto& [number, value] : record.fields)
            RecordEngine::VmxStoreField(data, static_cast<std::int16_t>(number), value);
        ASSERT_EQ(engine.VmxPut(handle, record.key, data, Vmx::PutAddOrReplace), Vmx::Ok);
    }
    for (const auto& [name, value] : dictionary)
        ASSERT_EQ(engine.VmxWriteDict(handle, name, value), Vmx::Ok);
    ASSERT_EQ(engine.VmxCommitBatch(handle), Vmx::Ok);
    engine.VmxClose(handle);
}

// Every record's key and stamp, in key order.
inline std::map<std::string, std::string> readStamps(const QString& path, DataSetKind kind)
{
    std::map<std::string, std::string> stamps;
    RecordEngine engine;
    EngineHandle handle = 0;
    if (engine.VmxOpen(path.toStdString(), 0, Vmx::OpenReadOnly, handle) != Vmx::Ok) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return stamps;
    }
    std::string key;
    std::string recordKey;
    RecordData data;
    std::string stamp;
    EngineResult status = engine.VmxBOF(handle, 0);
    while (status == Vmx::Ok) {
        status = engine.VmxGet(handle, 0, Vmx::GetNext, key, std::string(), recordKey, data);
        if (status != Vmx::Ok)
            break;
        engine.VmxFetchField(handle, std::string(), data, layoutOf(kind).lastModifiedField, "$", stamp);
        stamps[recordKey] = stamp;
    }
    engine.VmxClose(handle);
    return stamps;
}

// Every record as its full data, for comparing copies byte for byte.
inline std::map<std::string, RecordData> readRecords(const QString& path)
{
    std::map<std::string, RecordData> records;
    RecordEngine engine;
    EngineHandle handle = 0;
    if (engine.VmxOpen(path.toStdString(), 0, Vmx::OpenReadOnly, handle) != Vmx::Ok) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return records;
    }
    std::string key;
    std::string recordKey;
    RecordData data;
    EngineResult status = engine.VmxBOF(handle, 0);
    while (status == Vmx::Ok) {
        status = engine.VmxGet(handle, 0, Vmx::GetNext, key, std::string(), recordKey, data);
        if (status == Vmx::Ok)
            records[recordKey] = data;
    }
    engine.VmxClose(handle);
    return records;
}

inline std::map<std::string, std::string> readDictionary(const QString& path)
{
    std::map<std::string, std::string> dictionary;
    RecordEngine engine;
    EngineHandle handle = 0;
    if (engine.VmxOpen(path.toStdString(), 0, Vmx::OpenReadOnly, handle) != Vmx::Ok) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return dictionary;
    }
    std::vector<std::pair<std::string, std::string>> entries;
    engine.VmxListDict(handle, entries);
    engine.VmxClose(handle);
    dictionary.insert(entries.begin(), entries.end());
    return dictionary;
}

} // namespace corvane::test
