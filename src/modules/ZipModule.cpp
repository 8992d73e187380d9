// corvane-zip.so: backup files packed and unpacked with libzip, opened by
// BackupArchive at its first call. Its one exported function hands over the
// two operations.

#include "secondary/ZipArchive.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) const corvane::ZipArchiveFunctions* corvane_make_zip_archive()
{
    static constexpr corvane::ZipArchiveFunctions functions { &corvane::zipPack, &corvane::zipUnpack };
    return &functions;
}

// The function's type is the one BackupArchive calls it through.
static_assert(std::is_same_v<decltype(&corvane_make_zip_archive), corvane::MakeZipArchive>);
