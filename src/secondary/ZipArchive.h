#pragma once

#include "secondary/BackupArchive.h"

namespace corvane {

// BackupArchive's work on libzip. It lives in the module corvane-zip.so
// (settings/ProgramModule.h): the programs do not link libzip, so a run that
// never meets a backup file never loads it nor the compression and crypto
// libraries it brings. BackupArchive opens the module at its first call.
bool zipPack(const QStringList& files, const QString& archivePath, QString* error);
bool zipUnpack(const QString& archivePath, const QString& destinationFolder, const QStringList& expectedNames,
    QString* error, qint64 maxEntrySize, FileDurability durability, bool* damagedArchive);

// What the module's one exported function hands over: the two operations.
struct ZipArchiveFunctions {
    decltype(&zipPack) pack;
    decltype(&zipUnpack) unpack;
};
using MakeZipArchive = const ZipArchiveFunctions* (*)();
inline constexpr const char* MakeZipArchiveName = "corvane_make_zip_archive";
inline constexpr const char* ZipModuleFile = "corvane-zip.so";

} // namespace corvane
