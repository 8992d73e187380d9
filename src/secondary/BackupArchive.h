#pragma once

#include "secondary/ScratchFile.h"

#include <QString>
#include <QStringList>

#include <QtGlobal>

namespace corvane {

// A backup file ("appt.bak") is a zip archive holding a data set's database
// file and its companion ("~appt.isd", "~appt.ism") under their own names, at
// the top level, no folders.
//
// Both operations are all or nothing: packing writes the new archive beside
// the target and renames it into place only when it is complete, so a failure
// leaves an existing target whole; unpacking checks every entry (name, size,
// CRC) before any file appears in the destination folder.
class BackupArchive {
public:
    // Largest entry we pack or unpack, in bytes (4 GiB). A database file of
    // the manager never comes near it; an archive that states more is taken
    // for a zip bomb.
    static constexpr qint64 DefaultMaxEntrySize = qint64(4) * 1024 * 1024 * 1024;

    // Packs one or more regular files, each under its own file name, into
    // archivePath, replacing an existing archive. Returns false, with the
    // reason in *error, when an input is missing or not a regular file, two
    // inputs share a name, an input is larger than DefaultMaxEntrySize, or the
    // archive cannot be written.
    static bool pack(const QStringList& files, const QString& archivePath, QString* error = nullptr);

    // Unpacks archivePath into destinationFolder (which must exist). Every
    // entry must carry one of expectedNames exactly (plain file names), each
    // at most once; anything else, an entry stated larger than maxEntrySize,
    // an unreadable or truncated archive or a CRC or size mismatch makes the
    // archive damaged: the answer is false and nothing is written. An archive
    // holding only some of the expected names is fine. Durable files are
    // flushed to disk before they are renamed into place; scratch files (in
    // the run's private temporary folder) are not. *damaged tells a damaged
    // archive from a destination that could not take it (no room, not
    // writable).
    static bool unpack(const QString& archivePath, const QString& destinationFolder, const QStringList& expectedNames,
        QString* error = nullptr, qint64 maxEntrySize = DefaultMaxEntrySize,
        FileDurability durability = FileDurability::Durable, bool* damaged = nullptr);
};

} // namespace corvane
