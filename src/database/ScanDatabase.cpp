#include "database/ScanDatabase.h"

#include "base/UserInterface.h"
#include "database/RecordDigest.h"
#include "engine/RecordEngine.h"

namespace corvane {

ScanOutcome ScanDatabase(RecordEngine& engine, const DataSetTable& table, int row, RecordCollection& collection,
    EngineHandle handle, const QString& statusText, UserInterface& ui)
{
    const DataSetRow& dataSet = table.row(row);
    ScanOutcome outcome;

    VmxInfoRecord info;
    engine.VmxInfo(handle, info);
    outcome.recordCount = info.RecordCount;
    if (info.RecordCount > 0)
        collection.reserve(collection.count() + static_cast<std::size_t>(info.RecordCount));

    EngineResult status = engine.VmxBOF(handle, 0);
    std::string key;
    const std::string unused;
    std::string recordKey;
    RecordData data;
    std::string stamp;
    std::int64_t readCounter = 0;
    bool duplicate = false;
    while (status == Vmx::Ok) {
        status = engine.VmxGet(handle, 0, Vmx::GetNext, key, unused, recordKey, data);
        if (status == Vmx::Ok)
            status = engine.VmxFetchField(handle, std::string(), data, dataSet.LastModField, "$", stamp);
        if (status == Vmx::Ok) {
            SyncData record;
            record.PrimaryKey.reserve(recordKey.size() + 1);
            record.PrimaryKey += dataSet.TypeCode;
            record.PrimaryKey += recordKey;
            record.LastMod = stamp;
            record.DataSetNumber = static_cast<std::int16_t>(row);
            record.Digest = recordDigest(data);
            if (collection.add(std::move(record))) {
                ++outcome.recordsRead;
            } else {
                duplicate = true;
                status = Vmx::BadArgument;
            }
        }
        ++readCounter;
        ui.showProgress(readCounter, info.RecordCount, statusText);
    }

    // Only the normal end of the walk counts; a read error, a stamp that
    // could not be fetched or a repeated key leave the rest unread.
    outcome.complete = status == Vmx::EndOfRecords && !duplicate && outcome.recordsRead >= info.RecordCount;
    return outcome;
}

} // namespace corvane
