/*
 * Passes backup packing and unpacking on to a separately loaded module. On each call, the module's
 * entry function is looked up by file name in the program's module folder. When the module or its
 * function cannot be found, both operations fail and put the lookup's reason in *error.
 */
#include "secondary/BackupArchive.h"

#include "secondary/ZipArchive.h"
#include "settings/ProgramModule.h"

namespace corvane {

namespace {

// The module's operations; nullptr, with the reason in error, when this
// installation lacks it.
const ZipArchiveFunctions* zipArchive(QString* error)
{
    QString why;
    const auto make = reinterpret_cast<MakeZipArchive>(
        programModuleFunction(programModuleFolder() + QLatin1String(ZipModuleFile), MakeZipArchiveName, why));
    // A failed lookup gives a null function, which is never called.
    const ZipArchiveFunctions* functions = make ? make() : nullptr;
    if (!functions && error)
        *error = QStringLiteral("The backup-file support of this installation is missing: ") + why;
    return functions;
}

} // namespace

bool BackupArchive::pack(const QStringList& files, const QString& archivePath, QString* error)
{
    const ZipArchiveFunctions* zip = zipArchive(error);
    return zip && zip->pack(files, archivePath, error);
}

bool BackupArchive::unpack(const QString& archivePath, const QString& destinationFolder,
    const QStringList& expectedNames, QString* error, qint64 maxEntrySize, FileDurability durability,
    bool* damagedArchive)
{
    // It is cleared before the module is sought, so a missing module is reported as a failure, not
    // as a damaged archive.
    if (damagedArchive)
        *damagedArchive = false;
    const ZipArchiveFunctions* zip = zipArchive(error);
    return zip
        && zip->unpack(archivePath, destinationFolder, expectedNames, error, maxEntrySize, durability, damagedArchive);
}

} // namespace corvane
