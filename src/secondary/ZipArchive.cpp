#include "secondary/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStorageInfo>

#include <zip.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace corvane {

namespace {

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

QString zipErrorText(int code)
{
    zip_error_t zipError;
    zip_error_init_with_code(&zipError, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&zipError));
    zip_error_fini(&zipError);
    return text;
}

// Gives up an archive opened for reading, or one whose writing failed:
// zip_discard never touches the file on disk.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using EntryPtr = std::unique_ptr<zip_file_t, EntryCloser>;

bool checkInputs(const QStringList& files, QString* error)
{
    if (files.isEmpty())
        return fail(error, QStringLiteral("There is nothing to pack."));
    QSet<QString> names;
    for (const QString& file : files) {
        const QFileInfo info(file);
        if (!info.isFile())
            return fail(error, QStringLiteral("%1 is not a file.").arg(file));
        if (info.size() > BackupArchive::DefaultMaxEntrySize)
            return fail(error, QStringLiteral("%1 is too large for a backup file.").arg(file));
        if (names.contains(info.fileName()))
            return fail(error, QStringLiteral("Two files named %1 cannot share one backup file.").arg(info.fileName()));
        names.insert(info.fileName());
    }
    return true;
}

bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

struct EntryPlan {
    zip_uint64_t index;
    QString name;
    qint64 size; // uncompressed, as the central directory states it
};

// Reads the archive's directory and accepts it only when every entry is one
// of the expected names, once, within the size cap.
// What an entry can sensibly unpack to: a layout companion is a short text;
// a database compresses to no less than a hundredth of itself (beyond a
// floor for small, mostly empty files). A zip bomb is refused before a
// byte of it is written.
qint64 sensibleSize(const QString& name, const zip_stat_t& stat)
{
    constexpr qint64 CompanionBound = 64 * 1024;
    constexpr qint64 DatabaseFloor = qint64(64) * 1024 * 1024;
    constexpr qint64 DatabaseRatio = 100;
    if (name.endsWith(QLatin1String(".ism"), Qt::CaseInsensitive))
        return CompanionBound;
    if (!(stat.valid & ZIP_STAT_COMP_SIZE))
        return DatabaseFloor;
    return std::max(DatabaseFloor, qint64(stat.comp_size) * DatabaseRatio);
}

bool planEntries(
    zip_t* archive, const QStringList& expectedNames, qint64 maxEntrySize, std::vector<EntryPlan>& plan, QString* error)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count <= 0)
        return fail(error, QStringLiteral("it holds no files"));
    QSet<QString> seen;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // Raw bytes: an entry name is accepted only byte for byte, never after
        // a guess at its character set.
        if (zip_stat_index(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)
            || !(stat.valid & ZIP_STAT_SIZE))
            return fail(error, QStringLiteral("entry %1 cannot be read").arg(i));
        const QByteArray rawName(stat.name);
        QString name;
        for (const QString& expected : expectedNames) {
            if (expected.toUtf8() == rawName)
                name = expected;
        }
        if (name.isEmpty())
            return fail(error, QStringLiteral("it holds an unexpected entry \"%1\"").arg(QString::fromUtf8(rawName)));
        if (seen.contains(name))
            return fail(error, QStringLiteral("it holds %1 twice").arg(name));
        seen.insert(name);
        if (stat.size > zip_uint64_t(maxEntrySize))
            return fail(error,
                QStringLiteral("%1 is stated to be %2 bytes, more than a backup may hold").arg(name).arg(stat.size));
        if (stat.size > zip_uint64_t(sensibleSize(name, stat)))
            return fail(error,
                QStringLiteral("%1 would unpack to %2 bytes, far more than such a file can hold")
                    .arg(name)
                    .arg(stat.size));
        plan.push_back({ zip_uint64_t(i), name, qint64(stat.size) });
    }
    return true;
}

// Copies one entry to out, reading it to its very end: libzip checks the CRC
// only when the last byte has been read.
template <typename Output> bool extractEntry(zip_t* archive, const EntryPlan& entry, Output& out, QString* error)
{
    const EntryPtr file(zip_fopen_index(archive, entry.index, 0));
    if (!file)
        return fail(error,
            QStringLiteral("%1 cannot be opened: %2").arg(entry.name, QString::fromLocal8Bit(zip_strerror(archive))));
    constexpr qint64 BlockSize = 64 * 1024;
    std::vector<char> block(BlockSize);
    qint64 total = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), block.data(), zip_uint64_t(BlockSize));
        if (got < 0)
            return fail(error,
                QStringLiteral("%1 is damaged: %2")
                    .arg(entry.name, QString::fromLocal8Bit(zip_file_strerror(file.get()))));
        if (got == 0)
            break;
        total += got;
        if (total > entry.size)
            return fail(error, QStringLiteral("%1 holds more than its stated size").arg(entry.name));
        if (out.write(block.data(), got) != got)
            return fail(error, QStringLiteral("%1 cannot be written: %2").arg(out.fileName(), out.errorString()));
    }
    if (total != entry.size)
        return fail(error, QStringLiteral("%1 holds less than its stated size").arg(entry.name));
    return true;
}

// Every entry goes to a file beside its final name (Output: QSaveFile or
// ScratchFile); none is renamed into place until all of them have been read
// and checked.
template <typename Output, typename Damaged>
bool extractAll(
    zip_t* archive, const std::vector<EntryPlan>& plan, const QDir& destination, QString* error, const Damaged& damaged)
{
    QString reason;
    std::vector<std::unique_ptr<Output>> outputs;
    for (const EntryPlan& entry : plan) {
        auto out = std::make_unique<Output>(destination.filePath(entry.name));
        if (!out->open(QIODevice::WriteOnly))
            return fail(error, QStringLiteral("%1 cannot be written: %2").arg(out->fileName(), out->errorString()));
        if (!extractEntry(archive, entry, *out, &reason)) {
            const bool writeFailed = out->error() != QFileDevice::NoError;
            out->cancelWriting();
            return writeFailed ? fail(error, reason) : damaged(reason);
        }
        outputs.push_back(std::move(out));
    }
    QStringList committed;
    for (const auto& out : outputs) {
        // Flushed first: QSaveFile's commit() misses a write its own flush fails.
        if (!out->flush() || !out->commit()) {
            const QString text = QStringLiteral("%1 cannot be written: %2").arg(out->fileName(), out->errorString());
            for (const QString& done : committed)
                QFile::remove(done);
            return fail(error, text);
        }
        committed << out->fileName();
    }
    return true;
}

} // namespace

bool zipPack(const QStringList& files, const QString& archivePath, QString* error)
{
    if (!checkInputs(files, error))
        return false;
    const QFileInfo target(archivePath);
    if (target.exists() && !target.isFile())
        return fail(error, QStringLiteral("%1 is in the way of the backup file.").arg(archivePath));
    if (!target.absoluteDir().exists())
        return fail(error, QStringLiteral("The folder of %1 does not exist.").arg(archivePath));

    // ZIP_TRUNCATE does not read an existing target; zip_close writes the
    // whole archive to a temporary file in the target's folder and renames it
    // over the target only when complete, removing it on failure.
    int code = 0;
    ArchivePtr archive(zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!archive)
        return fail(error, QStringLiteral("%1 cannot be created: %2").arg(archivePath, zipErrorText(code)));
    for (const QString& file : files) {
        zip_source_t* source = zip_source_file(archive.get(), QFile::encodeName(file).constData(), 0, -1);
        if (!source)
            return fail(error,
                QStringLiteral("%1 cannot be read: %2").arg(file, QString::fromLocal8Bit(zip_strerror(archive.get()))));
        const QByteArray name = QFileInfo(file).fileName().toUtf8();
        if (zip_file_add(archive.get(), name.constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            return fail(error,
                QStringLiteral("%1 cannot be added: %2")
                    .arg(file, QString::fromLocal8Bit(zip_strerror(archive.get()))));
        }
    }
    if (zip_close(archive.get()) != 0)
        return fail(error,
            QStringLiteral("%1 cannot be written: %2")
                .arg(archivePath, QString::fromLocal8Bit(zip_strerror(archive.get()))));
    archive.release(); // zip_close freed it
    return true;
}

bool zipUnpack(const QString& archivePath, const QString& destinationFolder, const QStringList& expectedNames,
    QString* error, qint64 maxEntrySize, FileDurability durability, bool* damagedArchive)
{
    if (damagedArchive)
        *damagedArchive = false;
    for (const QString& name : expectedNames) {
        if (!isPlainFileName(name))
            return fail(error, QStringLiteral("\"%1\" is not a plain file name.").arg(name));
    }
    const QDir destination(destinationFolder);
    if (destinationFolder.isEmpty() || !destination.exists())
        return fail(error, QStringLiteral("The folder %1 does not exist.").arg(destinationFolder));
    const auto damaged = [&](const QString& reason) {
        if (damagedArchive)
            *damagedArchive = true;
        return fail(error, QStringLiteral("The backup file %1 is damaged: %2.").arg(archivePath, reason));
    };

    int code = 0;
    const ArchivePtr archive(zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!archive)
        return damaged(zipErrorText(code));
    std::vector<EntryPlan> plan;
    QString reason;
    if (!planEntries(archive.get(), expectedNames, maxEntrySize, plan, &reason))
        return damaged(reason);
    qint64 unpacked = 0;
    for (const EntryPlan& entry : plan)
        unpacked += entry.size;
    const QStorageInfo storage(destinationFolder);
    if (storage.isValid() && storage.bytesAvailable() >= 0 && unpacked > storage.bytesAvailable())
        return fail(error,
            QStringLiteral("The backup file %1 unpacks to %2 bytes, more than the free space in %3.")
                .arg(archivePath)
                .arg(unpacked)
                .arg(destinationFolder));

    return durability == FileDurability::Scratch
        ? extractAll<ScratchFile>(archive.get(), plan, destination, error, damaged)
        : extractAll<QSaveFile>(archive.get(), plan, destination, error, damaged);
}

} // namespace corvane
