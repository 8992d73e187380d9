#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

#include <utility>
#include <vector>

namespace corvane::test {

// Small helpers shared by the backup, archive and file-copy tests: they make
// real files and real zip archives in the test's own folder.

void writeBytes(const QString& path, const QByteArray& bytes);
// The file's bytes; an empty array when it cannot be read.
QByteArray readBytes(const QString& path);
// Bytes that do not compress (so a packed copy keeps their size), the same
// for the same seed.
QByteArray noiseBytes(qsizetype size, quint32 seed);
// The names of the folder's entries of any kind, hidden ones too, sorted.
QStringList folderEntries(const QString& folder);

// One entry of a hand-made archive: its name exactly as stored, its content,
// and whether to store it uncompressed (so that a byte of the data can be
// found and flipped).
struct ZipEntry {
    QByteArray name;
    QByteArray content;
    bool stored = false;
};
void writeZip(const QString& path, const std::vector<ZipEntry>& entries);
// The entry names of an archive, in order, as stored.
QStringList zipEntryNames(const QString& path);
// Replaces every occurrence of `from` in the file's bytes with `to` (same length).
void patchBytes(const QString& path, const QByteArray& from, const QByteArray& to);
// Offset in the file of the first byte of data of the archive's first entry.
qsizetype firstEntryDataOffset(const QString& path);

// While alive, no file this process writes can grow past maxBytes: writes
// beyond it fail with EFBIG, as on a full disk. The signal the kernel sends
// for such writes is ignored meanwhile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t maxBytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_ {};
    void (*savedHandler_)(int) = nullptr;
};

} // namespace corvane::test
