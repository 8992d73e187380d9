#include "database/OpenDataSetPair.h"

#include "base/Messages.h"
#include "base/UserInterface.h"
#include "database/DatabaseIdentity.h"
#include "engine/RecordEngine.h"

namespace corvane {

EngineResult OpenDatabaseFile(RecordEngine& engine, const QString& path, EngineHandle& handle, std::int16_t option)
{
    EngineResult result = engine.VmxOpen(path.toStdString(), option, Vmx::OpenReadWrite, handle);
    if (result == Vmx::ReadOnly)
        result = engine.VmxOpen(path.toStdString(), option, Vmx::OpenReadOnly, handle);
    return result;
}

namespace {

bool openSide(const PairOpening& opening, const QString& path, EngineHandle& handle, std::int32_t& count,
    std::int16_t option = Vmx::OpenDurable)
{
    handle = 0;
    const bool opened = OpenDatabaseFile(opening.engine, path, handle, option) == Vmx::Ok;
    if (!opened) {
        handle = 0;
        opening.ui.showMessage(Messages::cannotOpenDatabase(path));
    }
    VmxInfoRecord info;
    opening.engine.VmxInfo(handle, info);
    count = info.RecordCount;
    return opened;
}

} // namespace

PairOpenResult OpenDataSetPair(
    const PairOpening& opening, DataSetRow& row, QString& pairSection, PasswordState& passwords)
{
    bool opened = openSide(opening, opening.primaryPath + row.PrimaryFile, row.PrimaryHandle, row.PrimaryCount);
    const QString secondaryFolder = row.SecondaryIsTemp ? opening.tempPath : opening.secondaryPath;
    // A temporary copy is packed and written back whole after the sync, and
    // made afresh from the backup after a crash: its commits need no flush.
    const std::int16_t secondaryOption = row.SecondaryIsTemp ? Vmx::OpenScratchCopy : Vmx::OpenDurable;
    opened
        = openSide(opening, secondaryFolder + row.PrimaryFile, row.SecondaryHandle, row.SecondaryCount, secondaryOption)
        && opened;

    row.LastSync = ReadPairLastSync(opening.engine, row, opening.settings, opening.writeIdentities, pairSection);
    const bool granted = CheckPairPasswords(
        opening.engine, row.PrimaryHandle, row.SecondaryHandle, row, pairSection, passwords, opening.vault, opening.ui);
    opening.ui.processEvents();
    if (!granted) {
        opening.ui.showMessage(Messages::accessDenied());
        return PairOpenResult::AccessDenied;
    }
    return opened ? PairOpenResult::Opened : PairOpenResult::Failed;
}

} // namespace corvane
