#include "database/ScanDatabase.h"

#include "base/UserInterface.h"
#include "database/RecordCellText.h"
#include "database/RecordDigest.h"
#include "engine/RecordCodec.h"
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

    // Each record is looked at where SQLite holds it: its stamp is the only
    // field taken out, and the digest is made of the bytes in place. The
    // strip is drawn after every read attempt, the one that ends the walk
    // included.
    std::int64_t readCounter = 0;
    bool duplicate = false;
    bool stampUnread = false;
    std::string stamp;
    const auto take = [&](std::string_view recordKey, std::string_view data) {
        if (engine::RecordCodec::fetch(data, dataSet.LastModField, stamp) != Vmx::Ok) {
            stampUnread = true;
            return false;
        }
        SyncData record;
        record.PrimaryKey = recordCellText(row, recordKey);
        record.LastMod = stamp;
        record.DataSetNumber = static_cast<std::int16_t>(row);
        record.Digest = recordDigest(data);
        if (!collection.add(std::move(record))) {
            duplicate = true;
            return false;
        }
        ++outcome.recordsRead;
        return true;
    };
    const EngineResult status = engine.VmxScan(handle, [&](std::string_view recordKey, std::string_view data) {
        const bool goOn = take(recordKey, data);
        ui.showProgress(++readCounter, info.RecordCount, statusText);
        return goOn;
    });
    // The walk ended by itself, at the end or at a read error (a handle
    // that was never opened has no walk).
    if (status != Vmx::Ok && status != Vmx::BadHandle)
        ui.showProgress(++readCounter, info.RecordCount, statusText);

    // Only the normal end of the walk counts; a read error, a stamp that
    // could not be fetched or a repeated key leave the rest unread.
    outcome.complete
        = status == Vmx::EndOfRecords && !duplicate && !stampUnread && outcome.recordsRead >= info.RecordCount;
    return outcome;
}

} // namespace corvane
