#include "database/OpenDataSetPair.h"

#include "base/Messages.h"
#include "base/RegularFile.h"
#include "base/UserInterface.h"
#include "database/DatabaseIdentity.h"
#include "engine/EngineResultText.h"
#include "engine/RecordEngine.h"

#include <string>

namespace corvane {

EngineResult OpenDatabaseFile(RecordEngine& engine, const QString& path, EngineHandle& handle, std::int16_t option)
{
    EngineResult result = engine.VmxOpen(path.toStdString(), option, Vmx::OpenReadWrite, handle);
    if (result == Vmx::ReadOnly)
        result = engine.VmxOpen(path.toStdString(), option, Vmx::OpenReadOnly, handle);
    return result;
}

namespace {

// "<path> is a named pipe", "<path>: the file is in use by another program".
QString openFailureText(const QString& path, EngineResult result)
{
    const std::optional<FileProblem> problem = regularFileProblem(path);
    if (problem && problem->kind != FileProblem::Kind::Missing)
        return path + QLatin1Char(' ') + problem->what;
    return path + QStringLiteral(": ") + QString::fromStdString(engineResultText(result));
}

// Why a file did not open, for a person: "the file does not exist", "is a
// named pipe", "the file is in use by another program".
QString openFailureCause(const QString& path, EngineResult result)
{
    const std::optional<FileProblem> problem = regularFileProblem(path);
    if (problem && problem->kind == FileProblem::Kind::Missing)
        return QStringLiteral("The file does not exist");
    if (problem)
        return QStringLiteral("It ") + problem->what;
    if (result == Vmx::NotADatabase)
        return QStringLiteral("The file is damaged or is not a Corvane database");
    QString cause = QString::fromStdString(engineResultText(result));
    cause[0] = cause[0].toUpper();
    return cause;
}

bool openSide(const PairOpening& opening, const DataSetRow& row, const QString& path, EngineHandle& handle,
    std::int32_t& count, QString* failure, std::int16_t option = Vmx::OpenDurable)
{
    handle = 0;
    const EngineResult result = OpenDatabaseFile(opening.engine, path, handle, option);
    const bool opened = result == Vmx::Ok;
    if (!opened) {
        handle = 0;
        opening.ui.showMessage(result == Vmx::Corrupt
                ? Messages::damagedDatabase(path, row.Caption)
                : Messages::cannotOpenDatabase(path, openFailureCause(path, result), row.Caption));
        if (failure && failure->isEmpty())
            *failure = openFailureText(path, result);
    }
    VmxInfoRecord info;
    opening.engine.VmxInfo(handle, info);
    count = info.RecordCount;
    return opened;
}

// The data-set row (1..3) whose records an open database holds when it is
// not row's own: by the layout it was made with, or by the letter of its
// identity. 0 when it is row's (or nothing tells otherwise).
int foreignDataSet(RecordEngine& engine, EngineHandle handle, const DataSetRow& row)
{
    const int own = DataSetTable::rowOfTypeCode(row.TypeCode);
    DataSetKind kind = DataSetKind::Appointments;
    if (engine.VmxDataSet(handle, kind) == Vmx::Ok && static_cast<int>(kind) != own)
        return static_cast<int>(kind);
    std::string identity;
    if (engine.VmxReadDict(handle, "ID", identity, Vmx::DictExact) != Vmx::Ok || identity.empty())
        return 0;
    const int held = DataSetTable::rowOfTypeCode(identity.front());
    return held == own ? 0 : held;
}

// Closes both sides when either holds another data set, and says which.
bool refuseForeign(const PairOpening& opening, DataSetRow& row, const QString& primaryFile,
    const QString& secondaryFile, QString* foreignFile)
{
    for (const bool secondary : { false, true }) {
        const int held = foreignDataSet(opening.engine, secondary ? row.SecondaryHandle : row.PrimaryHandle, row);
        if (held == 0)
            continue;
        const QString& file = secondary ? secondaryFile : primaryFile;
        opening.ui.showMessage(Messages::wrongDataSet(file, row.Caption, DataSetTable().row(held).Caption));
        if (foreignFile)
            *foreignFile = file;
        opening.engine.VmxClose(row.PrimaryHandle);
        opening.engine.VmxClose(row.SecondaryHandle);
        row.PrimaryHandle = 0;
        row.SecondaryHandle = 0;
        return true;
    }
    return false;
}

} // namespace

PairOpenResult OpenDataSetPair(
    const PairOpening& opening, DataSetRow& row, QString& pairSection, PasswordState& passwords, QString* refused)
{
    if (refused)
        refused->clear();
    const QString primaryFile = opening.primaryPath + row.PrimaryFile;
    bool opened = openSide(opening, row, primaryFile, row.PrimaryHandle, row.PrimaryCount, refused);
    const QString secondaryFolder = row.SecondaryIsTemp ? opening.tempPath : opening.secondaryPath;
    // A temporary copy is packed and written back whole after the sync, and
    // made afresh from the backup after a crash: its commits need no flush.
    const std::int16_t secondaryOption = row.SecondaryIsTemp ? Vmx::OpenScratchCopy : Vmx::OpenDurable;
    opened = openSide(opening, row, secondaryFolder + row.PrimaryFile, row.SecondaryHandle, row.SecondaryCount, refused,
                 secondaryOption)
        && opened;
    // A temporary copy is named by the backup it came from (the location may
    // be an address with a password in it).
    const QString secondaryFile = row.SecondaryIsTemp ? row.BackupFile + QStringLiteral(" in the Secondary Folder")
                                                      : secondaryFolder + row.PrimaryFile;
    if (opened && refuseForeign(opening, row, primaryFile, secondaryFile, refused))
        return PairOpenResult::WrongDataSet;
    // One file that cannot be opened leaves its data set out, the others go on.
    if (!opened) {
        opening.engine.VmxClose(row.PrimaryHandle);
        opening.engine.VmxClose(row.SecondaryHandle);
        row.PrimaryHandle = 0;
        row.SecondaryHandle = 0;
        return PairOpenResult::Failed;
    }

    row.LastSync = ReadPairLastSync(opening.engine, row, opening.settings, opening.writeIdentities, pairSection);
    const bool granted = CheckPairPasswords(
        opening.engine, row.PrimaryHandle, row.SecondaryHandle, row, pairSection, passwords, opening.vault, opening.ui);
    opening.ui.processEvents();
    if (!granted) {
        opening.ui.showMessage(Messages::accessDenied());
        return PairOpenResult::AccessDenied;
    }
    return PairOpenResult::Opened;
}

} // namespace corvane
