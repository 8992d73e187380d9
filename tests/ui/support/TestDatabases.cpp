#include "TestDatabases.h"

#include "engine/RecordEngine.h"

#include <QDir>
#include <QtTest>

namespace corvane::uitest {

namespace {

std::string fileOf(const QString& folder, DataSetKind kind)
{
    return QDir(folder).filePath(QString::fromUtf8(layoutOf(kind).dataFile)).toStdString();
}

} // namespace

void makeDatabase(
    const QString& folder, DataSetKind kind, const std::vector<TestRecord>& records, const std::string& password)
{
    RecordEngine engine;
    const std::string path = fileOf(folder, kind);
    QCOMPARE(engine.VmxCreate(path, kind), Vmx::Ok);
    EngineHandle handle = 0;
    QCOMPARE(engine.VmxOpen(path, 0, Vmx::OpenReadWrite, handle), Vmx::Ok);
    for (const TestRecord& record : records) {
        RecordData data;
        for (const auto& [number, value] : record.fields)
            QCOMPARE(RecordEngine::VmxStoreField(data, number, value), Vmx::Ok);
        QCOMPARE(RecordEngine::VmxStoreField(data, layoutOf(kind).lastModifiedField, record.lastModified), Vmx::Ok);
        QCOMPARE(engine.VmxPut(handle, record.key, data, Vmx::PutAddOrReplace), Vmx::Ok);
    }
    if (!password.empty())
        QCOMPARE(engine.VmxWriteDict(handle, "Write", password), Vmx::Ok);
    QCOMPARE(engine.VmxClose(handle), Vmx::Ok);
}

void putRecord(const QString& folder, DataSetKind kind, const TestRecord& record)
{
    RecordEngine engine;
    EngineHandle handle = 0;
    QCOMPARE(engine.VmxOpen(fileOf(folder, kind), 0, Vmx::OpenReadWrite, handle), Vmx::Ok);
    RecordData data;
    for (const auto& [number, value] : record.fields)
        QCOMPARE(RecordEngine::VmxStoreField(data, number, value), Vmx::Ok);
    QCOMPARE(RecordEngine::VmxStoreField(data, layoutOf(kind).lastModifiedField, record.lastModified), Vmx::Ok);
    QCOMPARE(engine.VmxPut(handle, record.key, data, Vmx::PutAddOrReplace), Vmx::Ok);
    QCOMPARE(engine.VmxClose(handle), Vmx::Ok);
}

std::map<std::string, std::string> stampsIn(const QString& folder, DataSetKind kind)
{
    std::map<std::string, std::string> stamps;
    RecordEngine engine;
    EngineHandle handle = 0;
    if (engine.VmxOpen(fileOf(folder, kind), 0, Vmx::OpenReadOnly, handle) != Vmx::Ok)
        return stamps;
    engine.VmxBOF(handle, 0);
    std::string key;
    std::string recordKey;
    RecordData data;
    while (engine.VmxGet(handle, 0, Vmx::GetNext, key, std::string(), recordKey, data) == Vmx::Ok) {
        std::string stamp;
        engine.VmxFetchField(handle, std::string(), data, layoutOf(kind).lastModifiedField, "$", stamp);
        stamps[recordKey] = stamp;
    }
    engine.VmxClose(handle);
    return stamps;
}

std::optional<std::string> dictionaryEntry(const QString& folder, DataSetKind kind, const std::string& name)
{
    RecordEngine engine;
    EngineHandle handle = 0;
    if (engine.VmxOpen(fileOf(folder, kind), 0, Vmx::OpenReadOnly, handle) != Vmx::Ok)
        return std::nullopt;
    std::string value;
    const EngineResult result = engine.VmxReadDict(handle, name, value, Vmx::DictExact);
    engine.VmxClose(handle);
    if (result != Vmx::Ok)
        return std::nullopt;
    return value;
}

std::optional<QString> MemoryPasswordVault::read(const QString& pairSection) const
{
    ++calls;
    const auto found = saved_.find(pairSection);
    if (found == saved_.end())
        return std::nullopt;
    return found->second;
}

bool MemoryPasswordVault::write(const QString& pairSection, const QString& password)
{
    ++calls;
    if (!reachable)
        return false;
    if (password.isEmpty())
        saved_.erase(pairSection);
    else
        saved_[pairSection] = password;
    return true;
}

bool MemoryPasswordVault::holds(const QString& password) const
{
    for (const auto& entry : saved_)
        if (entry.second == password)
            return true;
    return false;
}

} // namespace corvane::uitest
