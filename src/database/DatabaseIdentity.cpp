/*
 * Reads and creates the identities that databases keep under "ID" in their dictionaries. It joins
 * a pair's two identities into the settings section "primary@secondary" and reads the pair's
 * last-sync stamp from there. Other helpers find a handle's data set and delete records while
 * logging each deletion in the database's dictionary. Handles are looked up in the DataSetTable,
 * so those lookups need the rows' handles set after opening.
 */
#include "database/DatabaseIdentity.h"

#include "database/TimeStamps.h"
#include "engine/RecordEngine.h"
#include "engine/RecordLayout.h"
#include "settings/SettingsKeys.h"

#include <QRandomGenerator>

namespace corvane {

namespace {

// The same entry is read by databaseIdentity and storedPairSection and written by giveNewIdentity
// and databaseIdentity.
const std::string kIdentityEntry = "ID";

// The data-set row (1..3) one of whose databases has this handle; 0 for none.
int dataSetOfHandle(const DataSetTable& table, EngineHandle handle)
{
    // The first row holding the handle on either side wins.
    for (int i = 1; i <= DataSetTable::RowCount; ++i)
        if (table.row(i).PrimaryHandle == handle || table.row(i).SecondaryHandle == handle)
            return i;
    return 0;
}

} // namespace

std::int32_t RandomIdNumber()
{
    // bounded() excludes its upper end.
    return QRandomGenerator::system()->bounded(1, 2'000'000'001);
}

QString databaseIdentity(RecordEngine& engine, EngineHandle handle, char typeCode, bool writeIdentity)
{
    std::string identity;
    const EngineResult read = engine.VmxReadDict(handle, kIdentityEntry, identity, Vmx::DictExact);
    // Only NotFound makes a new identity. Any other failure answers empty, so a failed read never
    // writes over a stored identity.
    if (read == Vmx::NotFound) {
        // Example: 'A' and 123456 give "A123456".
        identity.assign(1, typeCode);
        identity.append(std::to_string(RandomIdNumber()));
        // The write's result is not checked, and the identity is answered either way.
        if (writeIdentity)
            engine.VmxWriteDict(handle, kIdentityEntry, identity);
    } else if (read != Vmx::Ok) {
        identity.clear();
    }
    return QString::fromStdString(identity);
}

QString giveNewIdentity(RecordEngine& engine, EngineHandle handle, char typeCode)
{
    std::string identity(1, typeCode);
    identity.append(std::to_string(RandomIdNumber()));
    if (engine.VmxWriteDict(handle, kIdentityEntry, identity) != Vmx::Ok)
        return QString();
    return QString::fromStdString(identity);
}

QString storedPairSection(RecordEngine& engine, const DataSetRow& row)
{
    const auto identityOf = [&engine](EngineHandle handle) {
        std::string identity;
        if (engine.VmxReadDict(handle, kIdentityEntry, identity, Vmx::DictExact) != Vmx::Ok)
            identity.clear();
        return QString::fromStdString(identity);
    };
    const QString primary = identityOf(row.PrimaryHandle);
    const QString secondary = identityOf(row.SecondaryHandle);
    // Unlike ReadPairLastSync, nothing is created here, so an unstamped database gives an empty
    // section.
    if (primary.isEmpty() || secondary.isEmpty())
        return QString();
    return primary + QLatin1Char('@') + secondary;
}

QString ReadPairLastSync(RecordEngine& engine, const DataSetRow& row, const SettingsStore& settings,
    bool writeIdentities, QString& pairSection)
{
    const QString primary = databaseIdentity(engine, row.PrimaryHandle, row.TypeCode, writeIdentities);
    const QString secondary = databaseIdentity(engine, row.SecondaryHandle, row.TypeCode, writeIdentities);
    // When one identity cannot be read, the section still takes the form "@B42", with one side
    // empty.
    pairSection = primary + QLatin1Char('@') + secondary;

    QString lastSync = readSetting(settings, SettingsKeys::LastSync(pairSection));
    // A stored value that is not date-time text counts as never synchronised and gives "0".
    if (!lastSync.isEmpty() && !isDateTimeText(lastSync))
        lastSync.clear();
    return lastSync.isEmpty() ? QStringLiteral("0") : lastSync;
}

QString GetDataBaseType(const DataSetTable& table, EngineHandle handle)
{
    const int row = dataSetOfHandle(table, handle);
    return row == 0 ? QString() : QString(QLatin1Char(table.row(row).TypeCode));
}

EngineResult dbDeleteRecord(
    RecordEngine& engine, const DataSetTable& table, EngineHandle handle, const std::string& key)
{
    const int row = dataSetOfHandle(table, handle);
    // The row number is cast straight to DataSetKind. A handle in no row gives field 0, which
    // means no log entry.
    const std::int16_t logField = row == 0 ? 0 : layoutOf(static_cast<DataSetKind>(row)).deletionLogField;

    std::string logged;
    if (logField != 0) {
        std::string searchKey = key;
        std::string recordKey;
        RecordData data;
        // The logged field is fetched before the deletion, while the record still exists. If it
        // cannot be read, it stays empty and the deletion goes ahead.
        if (engine.VmxGet(handle, 0, Vmx::GetEqual, searchKey, std::string(), recordKey, data) != Vmx::Ok
            || engine.VmxFetchField(handle, std::string(), data, logField, "$", logged) != Vmx::Ok)
            logged.clear();
    }

    const EngineResult deleted = engine.VmxDelete(handle, key);
    if (deleted != Vmx::Ok || logField == 0)
        return deleted;
    // Example: key "K1" gives the entry "~K1" = stamp + "|" + subject. The write's result is not
    // checked; Ok is answered once the deletion succeeded.
    engine.VmxWriteDict(handle, "~" + key, currentUtcStamp() + "|" + logged);
    return Vmx::Ok;
}

} // namespace corvane
