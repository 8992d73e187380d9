/*
 * Tests how the wizard synchronises a primary folder with a secondary place that holds data sets
 * as packed backup files, either in a local folder or on an FTP or FTPS test server. Each test
 * writes the primary's live files and packs the chosen data sets into backups. It then drives the
 * wizard through next, analyze, synchronize and finish, and unpacks the backups again to compare
 * their records with the primary's. The server tests also check the login count, the messages and
 * the progress captions that the scripted user interface recorded. Failure cases check that a pair
 * which could not be written back keeps its old backup and no recorded last sync.
 */
#include "WizardFixture.h"

#include "app/LocationText.h"
#include "secondary/BackupArchive.h"
#include "secondary/BackupSecondary.h"
#include "settings/IniFile.h"
#include "support/FtpServer.h"
#include "support/ServerPorts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace corvane {
namespace {

using test::stampOf;
using test::writeDatabase;
using Answer = UserInterface::Answer;

// Adds helpers on top of the wizard fixture: one packs records into a backup file, one unpacks a
// backup to read its records, and one writes a fixed primary. The fixture's own table is used only
// to look up each row's file name.
class WizardBackupTest : public test::WizardFixture {
protected:
    // The live files of a data set, made in a folder of their own and packed
    // into a backup file in folder.
    void writeBackup(const QString& folder, DataSetKind kind, const std::vector<test::TestRecord>& records)
    {
        const int row = static_cast<int>(kind);
        const QString staging = makeDir(QStringLiteral("staging-%1").arg(row)) + QLatin1Char('/');
        // The live file gets the row's PrimaryFile name, so it lies where the packing call looks
        // for that data set.
        writeDatabase(staging + table.row(row).PrimaryFile, kind, records);
        // A failed pack stops the test here, before any wizard run uses a missing or partial
        // backup.
        ASSERT_TRUE(CompressToBackup(table.row(row), staging, folder));
        // Once the backup is packed, the staging folder is removed, so the backup file is the only
        // place these records exist.
        QDir(staging).removeRecursively();
    }

    // The records inside a backup file.
    std::map<std::string, RecordData> recordsInBackup(const QString& backupFile, int row)
    {
        // Each row unpacks into its own scratch folder, so reading one data set's backup never
        // meets another's files.
        const QString unpacked = makeDir(QStringLiteral("unpacked-%1").arg(row)) + QLatin1Char('/');
        const QString file = table.row(row).PrimaryFile;
        // Only the data file and its companion are asked for, by the row's primary file name. A
        // failed unpack is recorded, and the read below then sees no file.
        EXPECT_TRUE(BackupArchive::unpack(backupFile, unpacked, { file, companionFileName(file) }));
        // The records are read into memory before the scratch folder is deleted on the next line.
        auto records = test::readRecords(unpacked + file);
        QDir(unpacked).removeRecursively();
        return records;
    }

    // The primary holds appointments 1 and 2, to-do 10 and an empty phone book. A backup holding
    // appointments 1 and 3 therefore brings the primary to three appointments after a sync.
    void writePrimary()
    {
        writeDatabase(
            primary + "~appt.isd", DataSetKind::Appointments, { { "1", stampOf(45000.5) }, { "2", stampOf(45001.5) } });
        writeDatabase(primary + "~todo.isd", DataSetKind::ToDoItems, { { "10", stampOf(45000.5) } });
        writeDatabase(primary + "~phone.isd", DataSetKind::TelephoneBook, {});
    }

    // This is a separate table from the wizard's own dataSetTable(). The tests read it only for
    // file names.
    DataSetTable table;
};

// Appointments meet in key 1; key 2 exists only in the primary and key 3 only in the backup, so
// both sides should end with 1, 2 and 3.
TEST_F(WizardBackupTest, AFolderOfBackupsIsSynchronisedThroughTemporaryCopiesAndRepacked)
{
    writePrimary();
    writeBackup(secondary, DataSetKind::Appointments, { { "1", stampOf(45000.5) }, { "3", stampOf(45000.5) } });
    writeBackup(secondary, DataSetKind::ToDoItems, { { "10", stampOf(45000.5) } });
    writeBackup(secondary, DataSetKind::TelephoneBook, { { "20", stampOf(45000.5) } });

    Wizard& w = startWizard();
    ASSERT_EQ(w.next(), NextOutcome::Opened);
    // The temporary path is taken now, because finish() is expected to remove it (checked further
    // down).
    const QString temp = w.tempPath();
    // All three rows read from temporary copies, because the secondary holds every data set only
    // as a backup.
    for (int row = 1; row <= 3; ++row)
        EXPECT_TRUE(w.dataSetTable().row(row).SecondaryIsTemp) << row;
    EXPECT_TRUE(QFile::exists(temp + "~appt.isd"));
    // The secondary's total is the sum over the three backups: 2 appointments, 1 to-do and 1 phone
    // entry, which gives 4.
    EXPECT_EQ(w.summary().cell(SummaryGrid::TotalCount, 2), QStringLiteral("4"));
    ASSERT_EQ(w.analyze(), AnalyzeOutcome::Recommendations);
    EXPECT_EQ(w.synchronize().status, SynchronizeOutcome::Status::Synchronized);
    w.finish();

    // The folder's backups now hold what the primary holds, and no copy is left.
    EXPECT_EQ(recordsInBackup(secondary + "appt.bak", 1), test::readRecords(primary + "~appt.isd"));
    EXPECT_EQ(recordsInBackup(secondary + "phone.bak", 3), test::readRecords(primary + "~phone.isd"));
    EXPECT_EQ(test::readRecords(primary + "~appt.isd").size(), 3u);
    EXPECT_FALSE(QFileInfo::exists(temp));
    // The listing must be exactly the three backups, so no unpacked working file may be left in
    // the folder.
    EXPECT_EQ(QDir(secondary).entryList(QDir::Files), (QStringList { "appt.bak", "phone.bak", "todo.bak" }));

    // The identity written into the copy came back with it: the next run
    // finds the pair's last sync.
    ui.expectQuestion(Question::SmartDelete, test::SmartDeleteQuestion, Answer::No, true);
    // On a second start, the pair's identity found in the repacked backup turns smart delete on,
    // and nothing is left to synchronise.
    ui.expectMessage(QStringLiteral("Database's are Identical"));
    Wizard& again = startWizard();
    ASSERT_EQ(again.next(), NextOutcome::Opened);
    EXPECT_TRUE(again.smartDeleteEnabled());
    EXPECT_EQ(again.analyze(), AnalyzeOutcome::Identical);
}

// Appointments exist only as a backup. To-do and phone exist live, and phone also exists as a
// backup holding key 99.
TEST_F(WizardBackupTest, OneFolderCanHoldOneDataSetLiveAndAnotherAsABackup)
{
    writePrimary();
    writeDatabase(secondary + "~todo.isd", DataSetKind::ToDoItems, {});
    writeBackup(secondary, DataSetKind::Appointments, {});
    writeDatabase(secondary + "~phone.isd", DataSetKind::TelephoneBook, {});
    writeBackup(secondary, DataSetKind::TelephoneBook, { { "99", stampOf(45000.5) } }); // ignored: the live file wins
    const auto backupBefore = QFileInfo(secondary + "phone.bak").lastModified();

    Wizard& w = startWizard();
    ASSERT_EQ(w.next(), NextOutcome::Opened);
    // Only row 1 is read through a temporary copy; the two live files are opened where they are.
    EXPECT_TRUE(w.dataSetTable().row(1).SecondaryIsTemp);
    EXPECT_FALSE(w.dataSetTable().row(2).SecondaryIsTemp);
    EXPECT_FALSE(w.dataSetTable().row(3).SecondaryIsTemp);
    ASSERT_EQ(w.analyze(), AnalyzeOutcome::Recommendations);
    w.synchronize();
    w.finish();

    EXPECT_EQ(recordsInBackup(secondary + "appt.bak", 1), test::readRecords(primary + "~appt.isd"));
    EXPECT_EQ(test::readRecords(secondary + "~todo.isd"), test::readRecords(primary + "~todo.isd"));
    // The phone backup's modification time is unchanged, showing that the run neither read it into
    // the sync nor rewrote it.
    EXPECT_EQ(QFileInfo(secondary + "phone.bak").lastModified(), backupBefore);
    // The synchronised appointments go back into appt.bak; no live file for them is created in the
    // folder.
    EXPECT_FALSE(QFileInfo::exists(secondary + "~appt.isd"));
}

// The live to-do and phone files match the primary's, so once the damaged appointments pair is set
// aside nothing differs.
TEST_F(WizardBackupTest, ADamagedBackupGreysItsDataSet)
{
    writePrimary();
    writeDatabase(secondary + "~todo.isd", DataSetKind::ToDoItems, { { "10", stampOf(45000.5) } });
    writeDatabase(secondary + "~phone.isd", DataSetKind::TelephoneBook, {});
    {
        // The file has the backup's name but is not an archive, so unpacking it fails.
        QFile bad(secondary + "appt.bak");
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("this is not a zip archive");
    }
    ui.expectMessage(QStringLiteral("The ~appt.isd file appears to be corrupt or damaged."));
    ui.expectMessage(QStringLiteral("Database's are Identical"));
    Wizard& w = startWizard();
    ASSERT_EQ(w.next(), NextOutcome::Opened);
    // The damaged pair is greyed, and its primary file is not opened (handle 0).
    EXPECT_EQ(w.dataSetCheck(1), CheckState::Greyed);
    EXPECT_EQ(w.dataSetTable().row(1).PrimaryHandle, 0);
    EXPECT_EQ(w.analyze(), AnalyzeOutcome::Identical);
}

TEST_F(WizardBackupTest, ABackupThatCannotGoBackKeepsItsPairUnsynchronisedAndSaysSo)
{
    writePrimary();
    writeBackup(secondary, DataSetKind::Appointments, {});
    writeDatabase(secondary + "~todo.isd", DataSetKind::ToDoItems, {});
    writeDatabase(secondary + "~phone.isd", DataSetKind::TelephoneBook, {});
    // The backup's bytes are kept before the run, so the test can later prove the failed
    // write-back left them untouched.
    const QByteArray oldBackup = [&] {
        QFile in(secondary + "appt.bak");
        in.open(QIODevice::ReadOnly);
        return in.readAll();
    }();

    Wizard& w = startWizard();
    ASSERT_EQ(w.next(), NextOutcome::Opened);
    ASSERT_EQ(w.analyze(), AnalyzeOutcome::Recommendations);
    // The backup's place stops being a folder before the sync returns it.
    const QString appointmentsPrimary = primary + "~appt.isd";
    const QString folder = QDir::cleanPath(secondary);
    // The secondary folder is moved aside and an empty file is put at its path. The sync can then
    // run against the copies already made, but writing back the appointments backup fails.
    ASSERT_TRUE(QFile::rename(folder, folder + ".moved"));
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    // With the cause.
    ui.expectMessage(QStringLiteral("The synchronized Appointments could not be written back to the Secondary Folder; "
                                    "its backup there is unchanged and the pair is not marked as synchronized.\n"
                                    "The folder %1 does not exist.")
                         .arg(secondary));
    const SynchronizeOutcome outcome = w.synchronize();
    EXPECT_EQ(outcome.status, SynchronizeOutcome::Status::Incomplete);
    EXPECT_TRUE(outcome.writeBackFailed);
    w.finish();

    // The blocking file is removed and the folder moved back, so the backup inside it can be read.
    QFile::remove(folder);
    ASSERT_TRUE(QFile::rename(folder + ".moved", folder));
    QFile in(secondary + "appt.bak");
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), oldBackup);
    // The primary's ID is read from its dictionary. The check below looks for any ini section
    // header that starts with this ID followed by '@'.
    const std::string primaryId = test::readDictionary(appointmentsPrimary)["ID"];
    // No section of the appointments pair holds a LastSync.
    QFile ini(configHome() + "/Corvane/Corvane.ini");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    EXPECT_FALSE(text.contains(QStringLiteral("[%1@").arg(QString::fromStdString(primaryId)))) << text.toStdString();
}

TEST_F(WizardBackupTest, AnFtpDirectoryOfBackupsIsDownloadedSynchronisedAndUploaded)
{
    CORVANE_SKIP_WITHOUT_SERVER_PORTS();
    writePrimary();
    // The backups lie under the server root in "backups", which is the path given in the server
    // address. No phone.bak is put there.
    const QString served = makeDir(QStringLiteral("ftp-root/backups")) + QLatin1Char('/');
    writeBackup(served, DataSetKind::Appointments, { { "1", stampOf(45000.5) }, { "5", stampOf(45000.5) } });
    writeBackup(served, DataSetKind::ToDoItems, { { "10", stampOf(45000.5) } });
    test::FtpServer::Options options;
    options.root = path(QStringLiteral("ftp-root"));
    test::FtpServer server(options);
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();

    // The phone book is not on the server: the person agrees to upload the primary's.
    ui.expectQuestion(Question::UploadOffer,
        QStringLiteral("Although a successful FTP connection was established\n"
                       "We cannot seem to locate the file ... phone.bak\n\n"
                       "Would you like us to upload your current data?"),
        Answer::Yes);
    Wizard& w = startWizard();
    w.setDestText(server.address(QStringLiteral("backups")));
    ASSERT_EQ(w.next(), NextOutcome::Opened);
    // The location cell shows the address with its password masked; the next check makes sure the
    // password itself does not appear.
    EXPECT_EQ(w.summary().cell(SummaryGrid::Location, 2), maskFtpPassword(server.address(QStringLiteral("backups"))));
    EXPECT_FALSE(w.summary().cell(SummaryGrid::Location, 2).contains(server.options().password));
    ASSERT_EQ(w.analyze(), AnalyzeOutcome::Recommendations);
    EXPECT_EQ(w.synchronize().status, SynchronizeOutcome::Status::Synchronized);
    w.finish();
    // A count of 1 shows that the downloads, the offered upload and the write-backs all reused the
    // connection of a single login.
    EXPECT_EQ(server.loginCount(), 1) << "one connection for the run, the upload offer's upload included";

    EXPECT_EQ(recordsInBackup(served + "appt.bak", 1), test::readRecords(primary + "~appt.isd"));
    EXPECT_EQ(recordsInBackup(served + "phone.bak", 3), test::readRecords(primary + "~phone.isd"));
    // Appointments end as 1 and 2 from the primary plus 5 from the served backup: three in all.
    EXPECT_EQ(test::readRecords(primary + "~appt.isd").size(), 3u);
    // Progress of the transfers reached the person.
    bool sawTransfer = false;
    // A single caption starting with "Uploading " is enough to show that transfer progress reached
    // the interface.
    for (const auto& call : ui.progress())
        sawTransfer = sawTransfer || call.caption.startsWith(QStringLiteral("Uploading "));
    EXPECT_TRUE(sawTransfer);
}

// An FTPS server whose certificate no authority vouches for is refused, and
// the refusal names the certificate's fingerprint; with that fingerprint in
// the .sync file next to the location, the run goes through on one login.
TEST_F(WizardBackupTest, AnFtpsCertificateIsTrustedByTheFingerprintInTheSyncFile)
{
    CORVANE_SKIP_WITHOUT_SERVER_PORTS();
    writePrimary();
    const QString served = makeDir(QStringLiteral("ftps-root/backups")) + QLatin1Char('/');
    writeBackup(served, DataSetKind::Appointments, { { "1", stampOf(45000.5) }, { "5", stampOf(45000.5) } });
    writeBackup(served, DataSetKind::ToDoItems, { { "10", stampOf(45000.5) } });
    writeBackup(served, DataSetKind::TelephoneBook, {});
    test::FtpServer::Options options;
    options.root = path(QStringLiteral("ftps-root"));
    // The server presents a self-signed certificate, so no authority vouches for it.
    options.tls = test::FtpServer::Options::Tls::SelfSigned;
    test::FtpServer server(options);
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    const QString job = path(QStringLiteral("job.sync"));
    ASSERT_TRUE(WriteIniValue(job, QStringLiteral("Corvane"), QStringLiteral("Primary Folder"), primary));
    ASSERT_TRUE(WriteIniValue(
        job, QStringLiteral("Corvane"), QStringLiteral("Secondary Folder"), server.address(QStringLiteral("backups"))));

    // said once for the run, not once per data set
    // Only the cause: the ticked data sets were ticked, no advice to tick one.
    ui.expectMessageStarting(QStringLiteral("Error opening ftp site.\nThe server's certificate is not trusted"));
    Wizard& refused = startWizard({}, false);
    ASSERT_EQ(refused.loadSyncFile(job), LoadOutcome::Loaded);
    // The refused connection greys every data set, so next() finds nothing selected.
    EXPECT_EQ(refused.next(), NextOutcome::NothingSelected);
    ui.verifyScriptDone();
    ASSERT_FALSE(ui.messages().isEmpty());
    // The message must end with the server's public key digest, which is the value the .sync file
    // is later given.
    EXPECT_TRUE(ui.messages().first().endsWith(server.publicKeyDigest())) << ui.messages().first().toStdString();
    // The certificate is refused before any login is tried.
    EXPECT_EQ(server.loginCount(), 0);
    refused.exit();

    // The digest is written under the same section as the location. A fresh wizard loading the
    // file then trusts it.
    ASSERT_TRUE(WriteIniValue(
        job, QStringLiteral("Corvane"), QStringLiteral("Secondary Certificate"), server.publicKeyDigest()));
    Wizard& trusted = startWizard({}, false);
    ASSERT_EQ(trusted.loadSyncFile(job), LoadOutcome::Loaded);
    EXPECT_EQ(trusted.trustedCertificate(), server.publicKeyDigest());
    ASSERT_EQ(trusted.next(), NextOutcome::Opened);
    ASSERT_EQ(trusted.analyze(), AnalyzeOutcome::Recommendations);
    EXPECT_EQ(trusted.synchronize().status, SynchronizeOutcome::Status::Synchronized);
    trusted.finish();
    EXPECT_EQ(recordsInBackup(served + "appt.bak", 1), test::readRecords(primary + "~appt.isd"));
    EXPECT_EQ(server.loginCount(), 1) << "the run's three downloads and three uploads share one login";
}

// A server that cannot be reached or will not have the login is told once
// for the run, naming the server and the cause, never once per data set
// and never as a choice of data sets to make; its data sets are greyed and
// the strip is blank afterwards. While the silent server keeps the run
// waiting, the strip counts the seconds.
TEST_F(WizardBackupTest, AServerThatCannotBeUsedIsToldOnceWithItsCause)
{
    CORVANE_SKIP_WITHOUT_SERVER_PORTS();
    writePrimary();
    const QString served = makeDir(QStringLiteral("ftp-root/backups")) + QLatin1Char('/');
    writeBackup(served, DataSetKind::Appointments, { { "1", stampOf(45000.5) } });
    test::FtpServer::Options options;
    options.root = path(QStringLiteral("ftp-root"));
    test::FtpServer server(options);
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    test::FtpServer::Options silentOptions = options;
    silentOptions.silent = true;
    test::FtpServer silent(silentOptions);
    ASSERT_TRUE(silent.start()) << silent.errorString().toStdString();
    // An unused loopback address gives a connection refusal without reaching any real host.
    const QString unused = test::FtpServer::unusedLoopbackAddress();

    // The four cases are a server that never replies, a refused connection, a name that cannot
    // resolve and a wrong password. Each expects the shared prefix followed by its own cause.
    const QString openError = QStringLiteral("Error opening ftp site.\n");
    const struct {
        QString location;
        QString message;
    } cases[] = {
        { silent.address(QStringLiteral("backups")),
            openError
                + QStringLiteral("The server %1 did not answer within 20 s (connected, but no reply came).")
                      .arg(silent.host()) },
        { QStringLiteral("ftp://corvane:x@%1/backups/").arg(unused),
            openError + QStringLiteral("The connection to %1 port 21 was refused.").arg(unused) },
        { QStringLiteral("ftp://corvane:x@no-such-host.invalid/backups/"),
            openError + QStringLiteral("The host no-such-host.invalid was not found.") },
        { QStringLiteral("ftp://corvane:wrong@%1/backups/").arg(server.host()),
            openError + QStringLiteral("The server %1 refused the login.").arg(server.host()) },
    };
    for (const auto& [location, message] : cases) {
        SCOPED_TRACE(location.toStdString());
        ui.expectMessage(message);
        Wizard& w = startWizard();
        w.setDestText(location);
        // The progress count is taken before next(), so the checks below look only at this case's
        // captions.
        const std::size_t progressBefore = ui.progress().size();
        EXPECT_EQ(w.next(), NextOutcome::NothingSelected);
        ui.verifyScriptDone();
        for (int row = 1; row <= 3; ++row)
            EXPECT_EQ(w.dataSetCheck(row), CheckState::Greyed) << row;
        // At least one caption must arrive, and the last one must be empty.
        ASSERT_GT(ui.progress().size(), progressBefore);
        EXPECT_EQ(ui.progress().back().caption, QString()) << "the strip says nothing of the wait any more";
        if (location.startsWith(silent.address())) {
            // This pattern matches the captions that count the seconds of waiting for the silent
            // server.
            const QRegularExpression count(
                QStringLiteral("^Waiting for the server \\.\\.\\. (\\d+) s \\(Escape cancels\\)$"));
            std::vector<int> counted;
            for (std::size_t i = progressBefore; i < ui.progress().size(); ++i)
                if (const auto match = count.match(ui.progress()[i].caption); match.hasMatch())
                    counted.push_back(match.captured(1).toInt());
            // The wait lasts up to 20 s, so at least 10 counted seconds are expected, each between
            // 1 and 20.
            ASSERT_GE(counted.size(), 10u);
            EXPECT_GE(counted.front(), 1);
            EXPECT_LE(counted.back(), 20);
            // std::adjacent_find with std::greater_equal finds the first pair in which the earlier
            // count is not below the later one. Reaching the end means the counts rise strictly,
            // so a run such as 3, 4, 4 fails.
            EXPECT_EQ(std::adjacent_find(counted.begin(), counted.end(), std::greater_equal<int>()), counted.end())
                << "each second counted once, rising";
        }
        w.exit();
    }
    // Only the wrong-password case logs in to this server; the other cases use the silent server
    // or no server at all, so one login means that one was tried a single time.
    EXPECT_EQ(server.loginCount(), 1) << "the refused login was tried once, not once per data set";
}

} // namespace
} // namespace corvane
