#pragma once

#include <QString>

#include <cstdint>
#include <string>

namespace corvane {

// What identifies a database file as it is at one moment, cheaply, without
// reading its records: the file (device and inode), its size, its
// modification and status-change times to the nanosecond, and the change
// counter that SQLite keeps in the file's header and raises at every commit
// in rollback-journal mode. A file restored from a copy, replaced (even with
// the same size, time and header), or changed by any program (even changed
// and changed back) differs in at least one of them: the status-change time
// follows every write, rename, copy over it and time reset, and no tool sets
// it back.
//
// The fingerprint is unknown (empty) wherever the file cannot vouch for
// itself: it cannot be read, it is not a SQLite file in rollback-journal
// mode, its header's counter is not valid, or a write-ahead log or a
// rollback journal lies beside it (another program's changes may be there
// and not yet in the file). SQLite's data version is not part of it: it
// means something only within one connection.
struct FileFingerprint {
    bool known = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    std::uint32_t changeCounter = 0;

    // "dev:inode:size:mtime:ctime:counter"; empty when unknown.
    std::string text() const;
};

FileFingerprint fileFingerprint(const QString& path);

// Whether the file a fingerprint was taken of before some reading is still
// the same file, untouched, when later is taken: both known and equal.
bool sameFile(const FileFingerprint& before, const FileFingerprint& later);

// Whether later is the file of before after exactly one commit of its own
// (a sync's batch), and nothing else wrote it in between.
bool oneCommitLater(const FileFingerprint& before, const FileFingerprint& later);

} // namespace corvane
