/*
 * Round-trip and refusal tests for BackupArchive: pack zips named files into one archive, and
 * unpack restores only an expected set of plain file names into an existing folder. Each test
 * starts from a fixture holding a source folder with a data file and its companion, plus empty
 * target and destination folders. The tests build valid and hand-damaged zips with the
 * BackupTestFiles helpers. They check the results through folder listings and file bytes. The main
 * rule checked is all-or-nothing: a refused pack or unpack must leave the target, the destination
 * and the whole work folder exactly as they were.
 */
#include "secondary/BackupArchive.h"

#include "BackupTestFiles.h"
#include "support/IsolatedTest.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

namespace corvane::test {
namespace {

const QString DataName = QStringLiteral("~appt.isd");
const QString CompanionName = QStringLiteral("~appt.ism");
const QStringList ExpectedNames { DataName, CompanionName };

class BackupArchiveTest : public IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        source = makeDir(QStringLiteral("source"));
        target = makeDir(QStringLiteral("target"));
        destination = makeDir(QStringLiteral("destination"));
        // 500 KiB in all, half noise and half one repeated letter. The noise keeps the packed data
        // well above the 64 KiB write limit used below, while the repeated half still gives
        // deflate something to shrink.
        dataBytes = noiseBytes(300 * 1024, 1) + QByteArray(200 * 1024, 'a');
        companionBytes = QByteArray("layout appointments 1\n");
        writeBytes(source + "/" + DataName, dataBytes);
        writeBytes(source + "/" + CompanionName, companionBytes);
    }

    QString sourceFile(const QString& name) const { return source + "/" + name; }
    QString archive() const { return target + QStringLiteral("/appt.bak"); }

    // Unpacks the archive, durably and as scratch files, and expects it to
    // be refused with nothing written anywhere in the test's folders.
    void expectDamaged(const QString& archivePath, const QString& why)
    {
        // Both durability modes must refuse the same archive. The snapshot of the work folder is
        // taken again for each mode, so a file left behind by the first mode cannot hide behind
        // the second one's baseline.
        for (const auto durability : { FileDurability::Durable, FileDurability::Scratch }) {
            const QStringList before = folderEntries(workDir());
            QString error;
            EXPECT_FALSE(BackupArchive::unpack(
                archivePath, destination, ExpectedNames, &error, BackupArchive::DefaultMaxEntrySize, durability))
                << why.toStdString();
            EXPECT_FALSE(error.isEmpty()) << why.toStdString();
            EXPECT_EQ(folderEntries(destination), QStringList()) << why.toStdString();
            // The whole work folder is compared, not only the destination, so a temporary file
            // dropped beside the destination also counts as a failure.
            EXPECT_EQ(folderEntries(workDir()), before) << why.toStdString();
        }
    }

    QString source, target, destination;
    QByteArray dataBytes, companionBytes;
};

TEST_F(BackupArchiveTest, PackedFilesComeBackWholeUnderTheirOwnNames)
{
    QString error;
    ASSERT_TRUE(BackupArchive::pack({ sourceFile(DataName), sourceFile(CompanionName) }, archive(), &error))
        << error.toStdString();
    EXPECT_EQ(zipEntryNames(archive()), ExpectedNames);
    // Only the final name may remain, so any intermediate file the packer writes must be gone by
    // the time pack returns.
    EXPECT_EQ(folderEntries(target), QStringList { QStringLiteral("appt.bak") }) << "no temporary file left behind";

    ASSERT_TRUE(BackupArchive::unpack(archive(), destination, ExpectedNames, &error)) << error.toStdString();
    // Both names come back, and the byte checks below prove they were not swapped.
    EXPECT_EQ(folderEntries(destination), ExpectedNames);
    EXPECT_EQ(readBytes(destination + "/" + DataName), dataBytes);
    EXPECT_EQ(readBytes(destination + "/" + CompanionName), companionBytes);
}

TEST_F(BackupArchiveTest, PacksAndUnpacksEitherFileAlone)
{
    for (const QString& name : { DataName, CompanionName }) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(BackupArchive::pack({ sourceFile(name) }, archive()));
        EXPECT_EQ(zipEntryNames(archive()), QStringList { name });
        // The destination is cleared of both names so that each pass sees only what this archive
        // produced.
        QFile::remove(destination + "/" + DataName);
        QFile::remove(destination + "/" + CompanionName);
        ASSERT_TRUE(BackupArchive::unpack(archive(), destination, ExpectedNames));
        EXPECT_EQ(folderEntries(destination), QStringList { name });
        EXPECT_EQ(readBytes(destination + "/" + name), readBytes(sourceFile(name)));
    }
}

TEST_F(BackupArchiveTest, PackingReplacesAnExistingTargetByRenamingANewFileOverIt)
{
    writeBytes(archive(), "an old backup that is not even a zip archive");
    // A second name for the old file: it keeps the old bytes only if the new
    // archive was renamed into place rather than written over the old one.
    const QString oldLink = path(QStringLiteral("old-link"));
    // This is a POSIX hard link, a second directory entry for the same inode. A rename gives the
    // target name a new inode and leaves the link's bytes alone, while writing in place would
    // change what the link reads.
    ASSERT_EQ(::link(QFile::encodeName(archive()).constData(), QFile::encodeName(oldLink).constData()), 0);

    ASSERT_TRUE(BackupArchive::pack({ sourceFile(DataName) }, archive()));

    EXPECT_EQ(readBytes(oldLink), QByteArray("an old backup that is not even a zip archive"));
    EXPECT_EQ(zipEntryNames(archive()), QStringList { DataName });
    EXPECT_EQ(folderEntries(target), QStringList { QStringLiteral("appt.bak") });
}

TEST_F(BackupArchiveTest, AFailedWriteLeavesTheExistingTargetWhole)
{
    // A valid archive is made first, so the failed pack below has real bytes to overwrite.
    ASSERT_TRUE(BackupArchive::pack({ sourceFile(CompanionName) }, archive()));
    const QByteArray oldArchive = readBytes(archive());
    QString error;
    {
        // The data file does not compress to fit: the write fails part-way.
        const FileSizeLimit limit(64 * 1024);
        // The scoped limit object lives only inside these braces, so the next checks run without
        // it.
        EXPECT_FALSE(BackupArchive::pack({ sourceFile(DataName), sourceFile(CompanionName) }, archive(), &error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readBytes(archive()), oldArchive);
    // A temporary file left by the interrupted write would show up as a second entry here.
    EXPECT_EQ(folderEntries(target), QStringList { QStringLiteral("appt.bak") }) << "the partial file is removed";
}

TEST_F(BackupArchiveTest, RefusesInputsOrTargetsItCannotUse)
{
    makeDir(QStringLiteral("other"));
    writeBytes(path(QStringLiteral("other/~appt.isd")), "same name, other folder");
    writeBytes(path(QStringLiteral("a-file")), "x");
    // A folder under the archive's name plus a suffix, used as the target that is a folder.
    makeDir(QStringLiteral("target/appt.bak.dir"));
    const struct {
        const char* why;
        QStringList files;
        QString target;
    } cases[] = {
        { "no files at all", {}, archive() },
        { "a missing input", { sourceFile(QStringLiteral("~gone.isd")) }, archive() },
        { "an input that is a folder", { source }, archive() },
        { "two inputs with one name", { sourceFile(DataName), path(QStringLiteral("other/~appt.isd")) }, archive() },
        { "the target's folder is missing", { sourceFile(DataName) }, path(QStringLiteral("missing/appt.bak")) },
        { "the target's folder is a file", { sourceFile(DataName) }, path(QStringLiteral("a-file/appt.bak")) },
        { "the target is a folder", { sourceFile(DataName) }, path(QStringLiteral("target/appt.bak.dir")) },
    };
    // Every case has to fail and explain why. One success here would leave an archive in target,
    // which the listing below would catch.
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(BackupArchive::pack(c.files, c.target, &error)) << c.why;
        EXPECT_FALSE(error.isEmpty()) << c.why;
    }
    // Only the folder made in setup remains: no case created appt.bak or a temporary file.
    EXPECT_EQ(folderEntries(target), QStringList { QStringLiteral("appt.bak.dir") });
    EXPECT_TRUE(folderEntries(path(QStringLiteral("target/appt.bak.dir"))).isEmpty());
}

TEST_F(BackupArchiveTest, RefusesToPackAFileLargerThanTheCap)
{
    QFile huge(sourceFile(DataName));
    ASSERT_TRUE(huge.open(QIODevice::ReadWrite));
    // One byte over the cap is enough to refuse. The archive is never written, so target stays
    // empty below.
    ASSERT_TRUE(huge.resize(BackupArchive::DefaultMaxEntrySize + 1)); // sparse: no disk space used
    huge.close();
    EXPECT_FALSE(BackupArchive::pack({ sourceFile(DataName) }, archive()));
    EXPECT_TRUE(folderEntries(target).isEmpty());
}

TEST_F(BackupArchiveTest, ArchivesThatAreNotWholeZipFilesAreDamaged)
{
    ASSERT_TRUE(BackupArchive::pack({ sourceFile(DataName), sourceFile(CompanionName) }, archive()));
    const QByteArray good = readBytes(archive());
    const struct {
        const char* why;
        QByteArray bytes;
    } cases[] = {
        { "not a zip", QByteArray("Almanor backup\r\n").repeated(20) },
        { "an empty file", QByteArray() },
        { "an archive with no entries", QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0') },
        { "cut short in the middle", good.left(good.size() / 2) },
        { "cut short before the end record", good.left(good.size() - 10) },
    };
    // Each damaged variant overwrites the same archive path and then goes through both durability
    // modes.
    for (const auto& c : cases) {
        writeBytes(archive(), c.bytes);
        expectDamaged(archive(), QString::fromLatin1(c.why));
    }
    // A path that does not exist at all must be refused the same way, with an error and no files.
    expectDamaged(path(QStringLiteral("no-such.bak")), QStringLiteral("a missing archive"));
}

TEST_F(BackupArchiveTest, AFlippedDataByteIsCaughtAndNothingIsExtracted)
{
    // The companion comes first and is sound; only the second entry is bad,
    // so a half-done extraction would show as a lone companion file.
    const struct {
        const char* why;
        // The second entry is written stored (true) or deflated (false), so the flipped byte is
        // caught by the CRC check or by the deflate stream and its CRC.
        bool stored;
    } cases[] = { { "stored data: CRC mismatch", true }, { "deflated data: bad stream or CRC", false } };
    for (const auto& c : cases) {
        writeZip(archive(),
            { { CompanionName.toUtf8(), companionBytes, true }, { DataName.toUtf8(), dataBytes, c.stored } });
        // Flip a byte in the middle of the second entry's data: that is, well
        // after the first entry's header, data and the second entry's header.
        QByteArray bytes = readBytes(archive());
        // indexOf finds the data entry's name first, because the companion's name and bytes do not
        // contain it. Adding the name length plus 1000 lands inside the 500 KiB of entry data.
        const qsizetype at = bytes.indexOf(DataName.toUtf8()) + DataName.size() + 1000;
        // XOR with a nonzero mask always changes the byte.
        bytes[at] = char(bytes[at] ^ 0x5a);
        writeBytes(archive(), bytes);
        expectDamaged(archive(), QString::fromLatin1(c.why));
    }
}

TEST_F(BackupArchiveTest, EntriesOtherThanTheExpectedNamesMakeTheArchiveDamaged)
{
    const QByteArray data = DataName.toUtf8();
    const struct {
        const char* why;
        std::vector<ZipEntry> entries;
    } cases[] = {
        { "an extra entry", { { data, "db" }, { "readme.txt", "hello" } } },
        { "only another name", { { "~todo.isd", "db" } } },
        { "a name climbing out", { { "../~appt.isd", "db" } } },
        { "a name climbing out, Windows style", { { "..\\~appt.isd", "db" } } },
        { "an absolute name", { { "/tmp/~appt.isd", "db" } } },
        { "a name in a folder", { { "sub/~appt.isd", "db" } } },
        { "the name in another letter case", { { "~APPT.ISD", "db" } } },
        { "a folder entry", { { data, "db" }, { "~appt.ism/", "" } } },
    };
    // These archives are well formed zips. The refusal has to come from the entry names: extras,
    // other names, path parts, case differences or folder entries.
    for (const auto& c : cases) {
        writeZip(archive(), c.entries);
        expectDamaged(archive(), QString::fromLatin1(c.why));
    }
    // A name that climbs out of destination would land in the work folder. This checks that
    // nothing arrived there.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("~appt.isd"))));
}

TEST_F(BackupArchiveTest, ADuplicateEntryMakesTheArchiveDamaged)
{
    // libzip will not write two entries of one name; rename the second in place.
    writeZip(archive(), { { DataName.toUtf8(), "first" }, { "~appt.isX", "second" } });
    patchBytes(archive(), "~appt.isX", DataName.toUtf8());
    // Extra parentheses keep the brace list's comma from splitting the macro arguments.
    ASSERT_EQ(zipEntryNames(archive()), (QStringList { DataName, DataName }));
    expectDamaged(archive(), QStringLiteral("duplicate"));
}

TEST_F(BackupArchiveTest, AnEntryLargerThanItsStatedSizeIsDamaged)
{
    // Both headers claim 16 bytes while the data holds more.
    writeZip(archive(), { { DataName.toUtf8(), QByteArray(40, 'x'), true } });
    QByteArray bytes = readBytes(archive());
    const QByteArray forty("\x28\0\0\0\x28\0\0\0", 8); // compressed and uncompressed size, 40 each
    const QByteArray claimed("\x28\0\0\0\x10\0\0\0", 8);
    // Exactly two matches confirms that only the local and central size fields hold this pattern.
    // The 'x' data cannot contain these bytes, so the replace touches headers only.
    ASSERT_EQ(bytes.count(forty), 2);
    bytes.replace(forty, claimed);
    writeBytes(archive(), bytes);
    expectDamaged(archive(), QStringLiteral("lying size"));
}

TEST_F(BackupArchiveTest, AnEntryStatedLargerThanTheCapIsRefusedUnread)
{
    writeZip(archive(), { { DataName.toUtf8(), QByteArray(2000, 'x') } });
    const QStringList before = folderEntries(workDir());
    // The limit is the fifth argument. A 2000-byte entry is refused under a 1000-byte limit before
    // any output is made.
    EXPECT_FALSE(BackupArchive::unpack(archive(), destination, ExpectedNames, nullptr, 1000));
    EXPECT_EQ(folderEntries(workDir()), before);
    // The same entry passes when the limit equals its size, so an entry exactly at the limit is
    // allowed.
    EXPECT_TRUE(BackupArchive::unpack(archive(), destination, ExpectedNames, nullptr, 2000));
}

TEST_F(BackupArchiveTest, AZipBombIsRefusedBeforeAnythingIsWritten)
{
    // Zero-filled entries compress to almost nothing and would unpack far
    // beyond what a companion or a database of that packed size can hold.
    const struct {
        QString name;
        qsizetype unpacked;
    } bombs[] = { { CompanionName, 1024 * 1024 }, { DataName, qsizetype(80) * 1024 * 1024 } };
    for (const auto& bomb : bombs) {
        writeZip(archive(), { { bomb.name.toUtf8(), QByteArray(bomb.unpacked, '\0') } });
        // This guard makes sure the zeros really did pack to under 1% of their size. Otherwise the
        // test would not be exercising the ratio refusal.
        ASSERT_LT(QFileInfo(archive()).size(), bomb.unpacked / 100) << bomb.name.toStdString();
        const QStringList before = folderEntries(workDir());
        QString error;
        EXPECT_FALSE(BackupArchive::unpack(archive(), destination, ExpectedNames, &error)) << bomb.name.toStdString();
        // The message text ties the refusal to the packed-to-unpacked ratio rather than to some
        // other failure.
        EXPECT_TRUE(error.contains(QStringLiteral("far more than such a file can hold"))) << error.toStdString();
        EXPECT_EQ(folderEntries(workDir()), before) << bomb.name.toStdString();
    }
}

TEST_F(BackupArchiveTest, UnpackingReplacesStaleFilesInTheDestination)
{
    ASSERT_TRUE(BackupArchive::pack({ sourceFile(DataName) }, archive()));
    // The stale file is rewritten before each mode, so both modes must overwrite an existing file
    // and not merely create one.
    for (const auto durability : { FileDurability::Durable, FileDurability::Scratch }) {
        writeBytes(destination + "/" + DataName, "stale database");
        ASSERT_TRUE(BackupArchive::unpack(
            archive(), destination, ExpectedNames, nullptr, BackupArchive::DefaultMaxEntrySize, durability));
        EXPECT_EQ(readBytes(destination + "/" + DataName), dataBytes);
        // The archive holds only the data file, so nothing else appears in the destination.
        EXPECT_EQ(folderEntries(destination), QStringList { DataName });
    }
}

TEST_F(BackupArchiveTest, UnpackRefusesExpectedNamesThatAreNotPlainFileNames)
{
    // The archive's own entry name matches the bad expected name, so a refusal can only come from
    // checking the expected names themselves.
    writeZip(archive(), { { "../x", "db" } });
    for (const QString& name :
        { QStringLiteral("../x"), QStringLiteral(".."), QString(), QStringLiteral("a/b"), QStringLiteral("a\\b") }) {
        EXPECT_FALSE(BackupArchive::unpack(archive(), destination, { name })) << name.toStdString();
    }
    EXPECT_TRUE(folderEntries(destination).isEmpty());
    // This is where ../x, taken from the destination, would have landed.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("x"))));
}

TEST_F(BackupArchiveTest, UnpackNeedsAnExistingDestinationFolder)
{
    ASSERT_TRUE(BackupArchive::pack({ sourceFile(DataName) }, archive()));
    EXPECT_FALSE(BackupArchive::unpack(archive(), path(QStringLiteral("missing")), ExpectedNames));
    // An empty destination is refused as well, instead of being read as the current folder.
    EXPECT_FALSE(BackupArchive::unpack(archive(), QString(), ExpectedNames));
    // Unpack must not create the missing destination folder.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("missing"))));
}

} // namespace
} // namespace corvane::test
