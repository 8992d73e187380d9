/*
 * Tests for using a data set's zip backup as the sync's secondary side. PrepareBackupSecondary
 * fetches the backup, either from the secondary folder or through an FTP download callback, clears
 * stale copies from TempPath, unpacks the backup there and marks the row SecondaryIsTemp.
 * WriteBackSecondary then repacks the temporary copy and either renames it over the folder's
 * backup or hands it to an upload callback. removeTemporaryCopies clears every data set's copies
 * out of TempPath, and CompressToBackup builds the backups themselves. The fixture's folder paths
 * end in a slash because the routines and tests join file names to them directly, and
 * WriteBackTest relies on a successful Prepare having run first.
 */
#include "secondary/BackupSecondary.h"

#include "secondary/BackupArchive.h"
#include "secondary/Location.h"
#include "settings/SettingsStore.h"

#include "BackupTestFiles.h"
#include "support/IsolatedTest.h"
#include "support/ScriptedUserInterface.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <unistd.h>

namespace corvane::test {
namespace {

// The backup routines never read settings; the context needs a store.
class NoSettings : public SettingsStore {
public:
    // The default is always returned and writes are always accepted, so no test depends on stored
    // settings.
    QString read(const QString&, const QString&, const QString&, const QString& defaultValue) const override
    {
        return defaultValue;
    }
    bool write(const QString&, const QString&, const QString&, const QString&) override { return true; }
};

class BackupSecondaryTest : public IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        primary = makeDir(QStringLiteral("primary")) + QLatin1Char('/');
        secondary = makeDir(QStringLiteral("secondary")) + QLatin1Char('/');
        temp = makeDir(QStringLiteral("temp")) + QLatin1Char('/');
        scratch = makeDir(QStringLiteral("scratch")) + QLatin1Char('/');
    }

    // The context bundles the primary folder, the given secondary location, TempPath, the scripted
    // UI and the empty settings store.
    SecondaryContext context(const QString& secondaryPath) { return { primary, secondaryPath, temp, ui, settings }; }
    SecondaryContext context() { return context(secondary); }
    // Row 1 is the appointments data set, whose files the tests name appt.bak, ~appt.isd and
    // ~appt.ism.
    DataSetRow& appointments() { return table.row(1); }

    // A backup of the row's data set in folder, made the way the program
    // makes them; an empty text leaves that file out.
    void makeBackup(const QString& folder, const DataSetRow& row, const QByteArray& data, const QByteArray& companion)
    {
        // Scratch is rebuilt on every call, so only the files written by this call get packed.
        QDir(scratch).removeRecursively();
        QDir().mkpath(scratch);
        // Only a null array (QByteArray()) leaves a file out. An empty but non-null array would
        // still write an empty file.
        if (!data.isNull())
            writeBytes(scratch + row.PrimaryFile, data);
        if (!companion.isNull())
            writeBytes(scratch + companionFileName(row.PrimaryFile), companion);
        ASSERT_TRUE(CompressToBackup(row, scratch, folder));
        ASSERT_TRUE(QFile::exists(folder + row.BackupFile));
    }

    // The files a backup unpacks to, by name.
    std::map<QString, QByteArray> backupContent(const QString& backupFile, const DataSetRow& row)
    {
        // A separate inspection folder, emptied on every call, so files from an earlier unpack are
        // never counted.
        const QString out = makeDir(QStringLiteral("inspect"));
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        std::map<QString, QByteArray> content;
        // A failed unpack yields an empty map. Any test that expects content then fails on the
        // comparison.
        if (!BackupArchive::unpack(backupFile, out, { row.PrimaryFile, companionFileName(row.PrimaryFile) }))
            return content;
        for (const QString& name : folderEntries(out))
            content[name] = readBytes(out + QLatin1Char('/') + name);
        return content;
    }

    QString primary, secondary, temp, scratch;
    ScriptedUserInterface ui;
    NoSettings settings;
    DataSetTable table;
};

const QByteArray SecondaryData("appointments of the secondary side");
const QByteArray SecondaryLayout("appointments layout");

TEST_F(BackupSecondaryTest, PrepareUnpacksTheFoldersBackupIntoTempPath)
{
    makeBackup(secondary, appointments(), SecondaryData, SecondaryLayout);
    const QByteArray backup = readBytes(secondary + "appt.bak");

    // The empty braces mean no FTP transfers, which suits a plain folder location.
    EXPECT_EQ(PrepareBackupSecondary(context(), appointments(), {}), PrepareOutcome::Ready);

    EXPECT_TRUE(appointments().SecondaryIsTemp);
    EXPECT_EQ(readBytes(temp + "~appt.isd"), SecondaryData);
    EXPECT_EQ(readBytes(temp + "~appt.ism"), SecondaryLayout);
    EXPECT_EQ(readBytes(secondary + "appt.bak"), backup) << "the folder's backup is only read";
    // Unpacking goes only to TempPath: the secondary folder still holds just its backup.
    EXPECT_EQ(folderEntries(secondary), QStringList { QStringLiteral("appt.bak") });
}

TEST_F(BackupSecondaryTest, PrepareWorksFromTheBackupEvenBesideALiveFile)
{
    // Whether a live file is used instead is the caller's choice; when asked
    // to prepare, the routine takes the backup and leaves the live file be.
    makeBackup(secondary, appointments(), SecondaryData, SecondaryLayout);
    writeBytes(secondary + "~appt.isd", "the live database");

    EXPECT_EQ(PrepareBackupSecondary(context(), appointments(), {}), PrepareOutcome::Ready);

    EXPECT_EQ(readBytes(temp + "~appt.isd"), SecondaryData);
    EXPECT_EQ(readBytes(secondary + "~appt.isd"), QByteArray("the live database"));
}

TEST_F(BackupSecondaryTest, PrepareTellsWhenTheFolderHasNoBackup)
{
    // A folder under one data set's backup name must still count as having no backup.
    makeDir(QStringLiteral("secondary/phone.bak")); // a folder is not a backup file
    // Every data set is tried, each expecting its own caption in the message and leaving its row
    // not temporary.
    for (int number = 1; number <= DataSetTable::RowCount; ++number) {
        DataSetRow& row = table.row(number);
        SCOPED_TRACE(row.Caption.toStdString());
        ui.expectMessage(QStringLiteral("There are no %1 in the specified Secondary Folder.").arg(row.Caption));
        EXPECT_EQ(PrepareBackupSecondary(context(), row, {}), PrepareOutcome::Failed);
        EXPECT_FALSE(row.SecondaryIsTemp);
        ui.verifyScriptDone();
    }
    // Failed prepares must not leave anything in TempPath.
    EXPECT_TRUE(folderEntries(temp).isEmpty());
}

TEST_F(BackupSecondaryTest, PrepareCallsADamagedBackupCorrupt)
{
    const struct {
        const char* why;
        std::function<void()> make;
    } cases[] = {
        { "not a zip archive", [&] { writeBytes(secondary + "appt.bak", "ZORBEL\x01 not a zip"); } },
        { "cut short",
            [&] {
                makeBackup(secondary, appointments(), SecondaryData, SecondaryLayout);
                writeBytes(secondary + "appt.bak", readBytes(secondary + "appt.bak").left(40));
            } },
        { "only the companion", [&] { makeBackup(secondary, appointments(), QByteArray(), SecondaryLayout); } },
        { "another data set's files", [&] { makeBackup(secondary, table.row(2), SecondaryData, SecondaryLayout); } },
        { "the database under a path",
            [&] {
                // The entry name reaches outside TempPath. It must be refused as corrupt, not
                // extracted.
                writeZip(secondary + "appt.bak", { { "../temp/~appt.isd", "db" } });
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        QFile::remove(secondary + "appt.bak");
        // Both names are cleared, so each case starts with no backup for either data set.
        QFile::remove(secondary + "todo.bak");
        c.make();
        if (QFile::exists(secondary + "todo.bak"))
            QFile::rename(secondary + "todo.bak", secondary + "appt.bak");
        // The prepare works on a copy of the row, so the SecondaryIsTemp flag one case sets does
        // not carry over into the next.
        DataSetRow row = appointments();
        ui.expectMessage(QStringLiteral("The ~appt.isd file appears to be corrupt or damaged."));

        EXPECT_EQ(PrepareBackupSecondary(context(), row, {}), PrepareOutcome::Corrupt);

        // A Corrupt outcome still marks the row temporary, unlike Failed, yet no database may be
        // left in TempPath.
        EXPECT_TRUE(row.SecondaryIsTemp);
        EXPECT_FALSE(QFile::exists(temp + "~appt.isd"));
        ui.verifyScriptDone();
    }
    // This is the work folder, where an entry climbing out could also have landed.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("~appt.isd"))));
}

TEST_F(BackupSecondaryTest, PrepareRemovesWhatAnEarlierPassLeftInTempPath)
{
    // The stale names include a case variant and names with extra suffixes. The others are other
    // data sets' files and near misses that must be kept.
    const QStringList stale { "appt.bak", "~appt.isd", "~appt.ism", "~APPT.ISD", "~appt.isd-journal", "~appt.old" };
    const QStringList others { "todo.bak", "~todo.isd", "~phone.ism", "notes.txt", "x~appt.isd", "appt.bak.old" };
    for (const QString& name : stale + others)
        writeBytes(temp + name, "left from an earlier run");

    // No backup this time: the stale one in TempPath must not be taken for it.
    ui.expectMessage(QStringLiteral("There are no Appointments in the specified Secondary Folder."));
    EXPECT_EQ(PrepareBackupSecondary(context(), appointments(), {}), PrepareOutcome::Failed);
    // The expected list is sorted before it is compared with the folder listing.
    QStringList expected = others;
    expected.sort();
    EXPECT_EQ(folderEntries(temp), expected);

    // With a backup holding only the database, no stale companion survives.
    writeBytes(temp + "~appt.ism", "stale companion");
    makeBackup(secondary, appointments(), SecondaryData, QByteArray());
    EXPECT_EQ(PrepareBackupSecondary(context(), appointments(), {}), PrepareOutcome::Ready);
    EXPECT_FALSE(QFile::exists(temp + "~appt.ism"));
    EXPECT_EQ(readBytes(temp + "~appt.isd"), SecondaryData);
}

TEST_F(BackupSecondaryTest, PrepareFetchesFromAnFtpLocationThroughTheDownload)
{
    // An upper-case scheme is still an FTP location.
    const QString ftpLocation = QStringLiteral("FTP://user@127.0.0.1/backups/");
    // Scratch ends in a slash, so this puts the server's copy in the work folder itself.
    makeBackup(scratch + "../", appointments(), SecondaryData, SecondaryLayout); // the server's copy
    const QString serverCopy = workDir() + "/appt.bak";
    std::vector<QString> downloaded;
    FtpTransfers ftp;
    // The download stub copies the server's backup into TempPath under the row's backup name,
    // which is where Prepare then unpacks from.
    ftp.download = [&](const DataSetRow& row) {
        downloaded.push_back(row.BackupFile);
        return QFile::copy(serverCopy, temp + row.BackupFile);
    };

    EXPECT_EQ(PrepareBackupSecondary(context(ftpLocation), appointments(), ftp), PrepareOutcome::Ready);
    // Exactly one download, of the appointments backup, was asked for.
    EXPECT_EQ(downloaded, std::vector<QString> { QStringLiteral("appt.bak") });
    EXPECT_EQ(readBytes(temp + "~appt.isd"), SecondaryData);

    // A failed or missing download fails at once, without a message.
    DataSetRow row = table.row(2);
    // A download that returns false fails without a message; the script expects none here.
    ftp.download = [](const DataSetRow&) { return false; };
    EXPECT_EQ(PrepareBackupSecondary(context(ftpLocation), row, ftp), PrepareOutcome::Failed);
    // With no download callback at all, an FTP location fails the same way.
    EXPECT_EQ(PrepareBackupSecondary(context(ftpLocation), row, {}), PrepareOutcome::Failed);
    // The row was never made temporary, because no download succeeded.
    EXPECT_FALSE(row.SecondaryIsTemp);
}

TEST_F(BackupSecondaryTest, FtpLocationsAreTheFtpAddressFormOnly)
{
    const struct {
        const char* location;
        bool ftp;
    } cases[] = {
        { "ftp://host/dir/", true },
        { "FTP://user:pw@host/", true },
        { "Ftp://", true },
        { "/home/me/ftp://odd/", false },
        { "ftp:/host/", false },
        { "/srv/backups/", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsFtpLocation(QString::fromLatin1(c.location)), c.ftp) << c.location;
}

TEST_F(BackupSecondaryTest, CompressToBackupPacksTheFilesThatExist)
{
    const struct {
        const char* why;
        bool data;
        bool companion;
    } cases[] = { { "both", true, true }, { "only the database", true, false }, { "only the companion", false, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        QFile::remove(primary + "~appt.isd");
        QFile::remove(primary + "~appt.ism");
        if (c.data)
            writeBytes(primary + "~appt.isd", "data");
        if (c.companion)
            writeBytes(primary + "~appt.ism", "layout");

        // The backup is written to temp and overwritten on each pass. backupContent then reads it
        // as a whole.
        ASSERT_TRUE(CompressToBackup(appointments(), primary, temp));

        std::map<QString, QByteArray> expected;
        if (c.data)
            expected[QStringLiteral("~appt.isd")] = "data";
        if (c.companion)
            expected[QStringLiteral("~appt.ism")] = "layout";
        EXPECT_EQ(backupContent(temp + "appt.bak", appointments()), expected);
    }
}

TEST_F(BackupSecondaryTest, CompressToBackupWithNothingToPackLeavesTheTargetAlone)
{
    // A folder under the database's name counts as not present, and there is no companion either.
    makeDir(QStringLiteral("primary/~appt.isd")); // a folder is not a database file
    writeBytes(temp + "appt.bak", "an older backup");
    // Having nothing to pack still returns true, yet the older backup is kept rather than replaced
    // or removed.
    EXPECT_TRUE(CompressToBackup(appointments(), primary, temp));
    EXPECT_EQ(readBytes(temp + "appt.bak"), QByteArray("an older backup"));
    EXPECT_TRUE(CompressToBackup(table.row(2), primary, temp));
    EXPECT_FALSE(QFile::exists(temp + "todo.bak"));
}

// Prepares the appointments from a backup in the secondary folder, then
// changes the temporary copy as a sync would.
class WriteBackTest : public BackupSecondaryTest {
protected:
    void SetUp() override
    {
        BackupSecondaryTest::SetUp();
        makeBackup(secondary, appointments(), SecondaryData, SecondaryLayout);
        // WriteBackSecondary needs a prepared row and a temporary copy, so every test here starts
        // after a successful Prepare.
        ASSERT_EQ(PrepareBackupSecondary(context(), appointments(), {}), PrepareOutcome::Ready);
        // Overwriting the prepared database stands for the changes a sync would make.
        writeBytes(temp + "~appt.isd", synchronised);
    }

    // 600 KiB of noise barely compresses. A 200 KiB write limit therefore makes packing it fail.
    const QByteArray synchronised = noiseBytes(600 * 1024, 3);
};

TEST_F(WriteBackTest, ReplacesTheFoldersBackupWithTheSynchronisedCopy)
{
    const QString oldLink = path(QStringLiteral("old-backup"));
    // This hard link shows whether the old backup's inode was replaced by a rename or written
    // over.
    ASSERT_EQ(::link(QFile::encodeName(secondary + "appt.bak").constData(), QFile::encodeName(oldLink).constData()), 0);

    EXPECT_TRUE(WriteBackSecondary(context(), appointments(), {}));

    // The companion is not touched by the sync, so the repacked backup carries the one unpacked by
    // Prepare.
    const std::map<QString, QByteArray> expected { { QStringLiteral("~appt.isd"), synchronised },
        { QStringLiteral("~appt.ism"), SecondaryLayout } };
    EXPECT_EQ(backupContent(secondary + "appt.bak", appointments()), expected);
    EXPECT_EQ(backupContent(oldLink, appointments()).at(QStringLiteral("~appt.isd")), SecondaryData)
        << "the old backup was replaced by a rename, not written over";
    EXPECT_EQ(folderEntries(secondary), QStringList { QStringLiteral("appt.bak") });
}

TEST_F(WriteBackTest, SendsNothingWhenPackingFails)
{
    // Someone put a newer backup in the folder meanwhile; the stale copy that
    // Prepare fetched must not replace it when the new one cannot be made.
    makeBackup(scratch, appointments(), "a newer backup", SecondaryLayout);
    QFile::remove(secondary + "appt.bak");
    ASSERT_TRUE(QFile::copy(scratch + "appt.bak", secondary + "appt.bak"));
    const QByteArray newer = readBytes(secondary + "appt.bak");
    bool uploaded = false;
    FtpTransfers ftp;
    ftp.upload = [&](const DataSetRow&) { return uploaded = true; };
    {
        const FileSizeLimit limit(200 * 1024); // the synchronised copy does not fit
        EXPECT_FALSE(WriteBackSecondary(context(), appointments(), ftp));
        // An FTP location fails too, before any upload, since packing comes first.
        EXPECT_FALSE(WriteBackSecondary(context(QStringLiteral("ftp://127.0.0.1/b/")), appointments(), ftp));
    }
    // No upload was ever attempted once packing failed.
    EXPECT_FALSE(uploaded);
    EXPECT_EQ(readBytes(secondary + "appt.bak"), newer);
    EXPECT_EQ(folderEntries(secondary), QStringList { QStringLiteral("appt.bak") });
}

TEST_F(WriteBackTest, UploadsThePackedCopyToAnFtpLocation)
{
    const QByteArray folderBackup = readBytes(secondary + "appt.bak");
    std::map<QString, QByteArray> sent;
    FtpTransfers ftp;
    ftp.upload = [&](const DataSetRow& row) {
        // The stub reads the packed file while the upload is in progress, because the FTP path
        // leaves it in TempPath.
        sent = backupContent(temp + row.BackupFile, row);
        return true;
    };

    EXPECT_TRUE(WriteBackSecondary(context(QStringLiteral("ftp://127.0.0.1/backups/")), appointments(), ftp));

    EXPECT_EQ(sent.at(QStringLiteral("~appt.isd")), synchronised);
    // For an FTP location the local secondary folder is not written.
    EXPECT_EQ(readBytes(secondary + "appt.bak"), folderBackup);
    ftp.upload = [](const DataSetRow&) { return false; };
    EXPECT_FALSE(WriteBackSecondary(context(QStringLiteral("ftp://127.0.0.1/backups/")), appointments(), ftp));
    // A failed upload or a missing upload callback makes the write-back fail.
    EXPECT_FALSE(WriteBackSecondary(context(QStringLiteral("ftp://127.0.0.1/backups/")), appointments(), {}));
}

TEST_F(WriteBackTest, FailsWithoutATemporaryCopyOrAPlaceToReturnIt)
{
    const QByteArray folderBackup = readBytes(secondary + "appt.bak");
    DataSetRow notTemp = appointments();
    notTemp.SecondaryIsTemp = false;
    // A row not marked temporary has nothing of its own to write back.
    EXPECT_FALSE(WriteBackSecondary(context(), notTemp, {}));
    // A secondary folder that does not exist is refused.
    EXPECT_FALSE(WriteBackSecondary(context(path(QStringLiteral("gone/"))), appointments(), {}));
    QFile::remove(temp + "~appt.isd");
    EXPECT_FALSE(WriteBackSecondary(context(), appointments(), {}));
    // None of the refused write-backs changed the folder's backup.
    EXPECT_EQ(readBytes(secondary + "appt.bak"), folderBackup);
}

TEST_F(BackupSecondaryTest, RemoveTemporaryCopiesDeletesEveryDataSetsCopiesAndNothingElse)
{
    // The copies include other letter cases and a database name with an extra suffix. Every data
    // set's backups, databases and companions are covered.
    const QStringList copies { "appt.bak", "todo.bak", "phone.bak", "~appt.isd", "~appt.ism", "~TODO.ISD", "~todo.ism",
        "~phone.isd", "~phone.isd.Ab12Cd" };
    const QStringList others { "notes.txt", "x~appt.isd", "appt.bak.old", "~apptisd", "~phone" };
    for (const QString& name : copies + others)
        writeBytes(temp + name, "x");
    // A folder whose name resembles a data set's file is kept, so only files are removed.
    makeDir(QStringLiteral("temp/~appt.dir"));
    // A link in TempPath goes; the file it points to, outside, stays.
    writeBytes(path(QStringLiteral("outside.isd")), "not ours");
    // A symbolic link named like a database: the link is removed and its target outside TempPath
    // is not touched.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside.isd")), temp + "~todo.isd"));

    removeTemporaryCopies(temp, table);

    QStringList expected = others + QStringList { QStringLiteral("~appt.dir") };
    expected.sort();
    EXPECT_EQ(folderEntries(temp), expected);
    EXPECT_EQ(readBytes(path(QStringLiteral("outside.isd"))), QByteArray("not ours"));
}

TEST_F(BackupSecondaryTest, AnEmptyTempPathDeletesNothingAnywhere)
{
    // A relative name with an empty folder would point into the working folder.
    const QString here = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(workDir()));
    writeBytes(path(QStringLiteral("appt.bak")), "x");
    writeBytes(path(QStringLiteral("~appt.isd")), "x");
    makeBackup(secondary, appointments(), SecondaryData, SecondaryLayout);
    const QStringList before = folderEntries(workDir());

    const QByteArray folderBackup = readBytes(secondary + "appt.bak");

    SecondaryContext noTemp { primary, secondary, QString(), ui, settings };
    EXPECT_EQ(PrepareBackupSecondary(noTemp, appointments(), {}), PrepareOutcome::Failed);
    // The row is marked temporary by hand, so that WriteBack reaches its TempPath handling instead
    // of stopping on the flag.
    appointments().SecondaryIsTemp = true;
    EXPECT_FALSE(WriteBackSecondary(noTemp, appointments(), {}));
    removeTemporaryCopies(QString(), table);

    EXPECT_EQ(folderEntries(workDir()), before);
    EXPECT_EQ(readBytes(path(QStringLiteral("~appt.isd"))), QByteArray("x"));
    EXPECT_EQ(readBytes(path(QStringLiteral("appt.bak"))), QByteArray("x"));
    EXPECT_EQ(readBytes(secondary + "appt.bak"), folderBackup);
    // The saved folder is restored for the tests that follow. The EXPECTs above do not return
    // early, so this always runs.
    QDir::setCurrent(here);
}

TEST_F(BackupSecondaryTest, ATempPathWithoutItsSeparatorStaysInsideTheFolder)
{
    // ".../temp" + "appt.bak" must not become ".../tempappt.bak".
    writeBytes(path(QStringLiteral("tempappt.bak")), "beside the folder");
    writeBytes(path(QStringLiteral("temp~appt.isd")), "beside the folder");
    makeBackup(secondary, appointments(), SecondaryData, SecondaryLayout);
    // TempPath given without a trailing slash. Names must still be joined inside the folder.
    SecondaryContext bare { primary, secondary, path(QStringLiteral("temp")), ui, settings };

    EXPECT_EQ(PrepareBackupSecondary(bare, appointments(), {}), PrepareOutcome::Ready);
    removeTemporaryCopies(path(QStringLiteral("temp")), table);

    // Prepare unpacked into temp, and removeTemporaryCopies then emptied it, both through the bare
    // path.
    EXPECT_TRUE(folderEntries(temp).isEmpty());
    EXPECT_EQ(readBytes(path(QStringLiteral("tempappt.bak"))), QByteArray("beside the folder"));
    // The look-alike files beside the folder were neither used nor removed.
    EXPECT_EQ(readBytes(path(QStringLiteral("temp~appt.isd"))), QByteArray("beside the folder"));
}

TEST_F(BackupSecondaryTest, NamesOfADataSetsFiles)
{
    const struct {
        const char* primaryFile;
        const char* baseName;
        const char* companion;
    } cases[] = {
        { "~appt.isd", "~appt.", "~appt.ism" },
        { "~PHONE.ISD", "~PHONE.", "~PHONE.ism" },
        { "a.isd.isd", "a.", "a.ism.ism" },
        { "plain", "plain", "plain" },
    };
    for (const auto& c : cases) {
        // The cases fix the naming rules. The base name keeps everything up to and including the
        // first dot. The companion turns each .isd into .ism regardless of letter case, so
        // ~PHONE.ISD becomes ~PHONE.ism and a.isd.isd becomes a.ism.ism. A name without a dot is
        // returned unchanged for both.
        EXPECT_EQ(dataSetBaseName(QString::fromLatin1(c.primaryFile)), QString::fromLatin1(c.baseName));
        EXPECT_EQ(companionFileName(QString::fromLatin1(c.primaryFile)), QString::fromLatin1(c.companion));
    }
}

} // namespace
} // namespace corvane::test
