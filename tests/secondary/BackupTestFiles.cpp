/*
 * Creates real files and zip archives on disk for tests and inspects them afterwards. It covers
 * plain byte reads and writes, seeded incompressible noise, sorted folder listings, libzip
 * archives with a per-entry choice of store or deflate, in-place byte patching, and finding where
 * an entry's data starts from its local header. writeZip, patchBytes and firstEntryDataOffset work
 * together: an entry written stored keeps its content as raw bytes in the archive, so a test can
 * find that content or overwrite a known run of it to damage the archive. FileSizeLimit lowers the
 * process's file-size limit for as long as it lives, then restores both the limit and the SIGXFSZ
 * handler.
 */
#include "BackupTestFiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>
#include <zip.h>

#include <csignal>

namespace corvane::test {

// ASSERT macros in a void helper return only from this helper on failure, so a calling test keeps
// running unless it checks for a fatal failure. Truncate makes shorter content replace longer old
// content instead of leaving its tail behind.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A missing file and an empty file give the same empty result, so callers cannot tell them apart
// from the return value.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A QRandomGenerator built from the same seed yields the same sequence, so equal size and seed
// always give equal bytes; bounded(256) yields 0..255, one value per byte.
QByteArray noiseBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// Sorting by name lets results be compared with QStringList literals; NoDotAndDotDot drops "." and
// "..", so an empty folder gives an empty list.
QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Creates or empties the archive, adds entries in the given order and marks stored ones
// ZIP_CM_STORE; libzip reads the sources and writes the file only at zip_close.
void writeZip(const QString& path, const std::vector<ZipEntry>& entries)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr);
    for (const ZipEntry& entry : entries) {
        // The buffer must outlive zip_close: libzip gets its own copy and frees it.
        zip_source_t* source = nullptr;
        // An empty entry needs no allocation: a null buffer of length zero is enough.
        if (entry.content.isEmpty()) {
            source = zip_source_buffer(archive, nullptr, 0, 0);
        } else {
            void* copy = malloc(size_t(entry.content.size()));
            memcpy(copy, entry.content.constData(), size_t(entry.content.size()));
            // The final 1 hands ownership of the malloc'd copy to libzip, which frees it.
            source = zip_source_buffer(archive, copy, zip_uint64_t(entry.content.size()), 1);
        }
        ASSERT_NE(source, nullptr);
        // The name bytes go in unchanged. With flags 0, adding a name that is already in the
        // archive fails, so duplicate entries trip the assertion below.
        const zip_int64_t index = zip_file_add(archive, entry.name.constData(), source, 0);
        ASSERT_GE(index, 0) << zip_strerror(archive);
        if (entry.stored) {
            // Without this, libzip chooses its default compression, and the content could not be
            // found as plain bytes in the file.
            ASSERT_EQ(zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0), 0);
        }
    }
    ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

QStringList zipEntryNames(const QString& path)
{
    int code = 0;
    // A file that cannot be opened as an archive yields an empty list, the same as an archive with
    // no entries.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive)
        return {};
    QStringList names;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        names << QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW));
    // The archive was opened read-only, so it is closed without writing anything.
    zip_discard(archive);
    return names;
}

// The lengths must be equal so every later offset (other local headers, the central directory)
// stays valid. Every occurrence is replaced, so `from` should be a run that occurs only where the
// test means it.
void patchBytes(const QString& path, const QByteArray& from, const QByteArray& to)
{
    ASSERT_EQ(from.size(), to.size());
    QByteArray bytes = readBytes(path);
    ASSERT_TRUE(bytes.contains(from));
    bytes.replace(from, to);
    writeBytes(path, bytes);
}

// Takes the first local header to start at offset 0. Example: a first entry named "a.txt" with no
// extra field gives 30 + 5 + 0 = 35.
qsizetype firstEntryDataOffset(const QString& path)
{
    // Local file header: 30 fixed bytes, then the name and the extra field,
    // whose lengths are little-endian 16-bit numbers at offsets 26 and 28.
    const QByteArray bytes = readBytes(path);
    const auto u16
        = [&](qsizetype at) { return qsizetype(quint8(bytes[at])) | (qsizetype(quint8(bytes[at + 1])) << 8); };
    return 30 + u16(26) + u16(28);
}

FileSizeLimit::FileSizeLimit(rlim_t maxBytes)
{
    // The full limit is saved so the destructor can put it back exactly.
    getrlimit(RLIMIT_FSIZE, &saved_);
    // Without this, a write past the limit would raise SIGXFSZ, whose default action ends the
    // process. Ignored, the write fails with EFBIG and the code under test sees an ordinary error.
    savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit changes; the hard limit is kept, so the destructor can raise the soft
    // limit back.
    limit.rlim_cur = maxBytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}

FileSizeLimit::~FileSizeLimit()
{
    // Restores in the reverse order of the constructor: the limit first, then the handler.
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, savedHandler_);
}

} // namespace corvane::test
