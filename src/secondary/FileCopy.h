#pragma once

#include "secondary/ScratchFile.h"

#include <QString>

namespace corvane {

// Copies sourceFile into destinationFolder under its own file name,
// replacing a file of that name without asking. Only the content travels:
// the copy gets fresh times, and the permissions of the file it replaces (or
// the default ones for a new file), never the source's.
//
// The copy is written beside its final name and renamed into place once
// complete, so a failure leaves the old file whole and never leaves a partial
// copy. A durable copy is flushed to disk before the rename and its folder
// after it; a scratch copy (into the run's private temporary folder) is not.
// Returns false, with the reason in *error, when the source is not a regular
// file, the folder does not exist or the copy cannot be written. Copying a
// file onto itself changes nothing and succeeds.
bool copyFileIntoFolder(const QString& sourceFile, const QString& destinationFolder, QString* error = nullptr,
    FileDurability durability = FileDurability::Durable);

} // namespace corvane
