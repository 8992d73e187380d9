/*
 * Looks up one record by exact key. A missing record counts as success and empties found. Any
 * other engine failure returns false and leaves found untouched.
 */
#include "database/ReadRecord.h"

#include "engine/RecordEngine.h"

namespace corvane {

bool readRecordData(RecordEngine& engine, EngineHandle handle, const std::string& key, std::optional<RecordData>& found)
{
    std::string searchKey = key;
    std::string recordKey;
    RecordData data;
    const EngineResult result = engine.VmxGet(handle, 0, Vmx::GetEqual, searchKey, std::string(), recordKey, data);
    if (result == Vmx::NotFound) {
        found.reset();
        return true;
    }
    if (result != Vmx::Ok)
        return false;
    found = std::move(data);
    return true;
}

} // namespace corvane
