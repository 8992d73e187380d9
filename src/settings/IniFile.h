#pragma once

#include "base/RegularFile.h"
#include "settings/IniDocument.h"

#include <QString>

#include <optional>

// INI files on disk, one value at a time: every read opens the file afresh
// and every write replaces it whole and atomically (a temporary file renamed
// over it), readable by the owner only, since a file may hold an FTP address
// with its password. Text is UTF-8, this platform's 8-bit code page.

namespace corvane {

// The value of key in section of the file, whole however long it is (a deep
// folder path must open that folder, not a cut one); defaultValue when the
// file, section or key is missing. A relative path is taken relative to the
// current folder. Files stay plain "key=value" lines, so older readers that
// keep only the first 80 characters still read them.
QString ReadIniValue(const QString& path, const QString& section, const QString& key, const QString& defaultValue);

// Sets key in section of the file: replaced in place, or appended to the
// section (created at the end when missing); the file is created when
// missing. Everything else in the file stays as it was. False when the file
// could not be read or written; nothing is changed then.
bool WriteIniValue(const QString& path, const QString& section, const QString& key, const QString& value);

// The document in the file: empty when the file does not exist, nullopt
// (with the reason in problem) when it exists but cannot be read, is not a
// regular file or is larger than 1 MiB (so a write never replaces a file it
// could not read with one holding a single key).
std::optional<IniDocument> readIniFile(const QString& path, FileProblem* problem = nullptr);
// Whether a write waits until the new file is on the disk.
enum class IniFlush {
    Now, // flushed before it is renamed into place
    Deferred, // renamed into place unflushed; see writeIniFile
};

// Saves the document atomically with owner-only permissions; false with
// the system's reason in error ("No space left on device") otherwise.
// Deferred saves a flush, which a run pays for in time, for a value that is
// also kept durably elsewhere: after a power cut the file may hold what it
// held before. File systems that write a file renamed over another before
// the rename (ext4 and btrfs by default) never leave it empty; others may.
bool writeIniFile(
    const QString& path, const IniDocument& document, QString* error = nullptr, IniFlush flush = IniFlush::Now);

} // namespace corvane
