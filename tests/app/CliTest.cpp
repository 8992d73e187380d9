#include "WizardFixture.h"

#include "app/LocationText.h"
#include "secondary/BackupSecondary.h"
#include "settings/IniFile.h"
#include "support/FtpServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <sqlite3.h>

#include <functional>

#include <signal.h>

namespace corvane {
namespace {

using test::stampOf;
using test::writeDatabase;

struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;
};

class CliTest : public test::WizardFixture {
protected:
    // Runs the built corvane-cli with no terminal attached, in the test's
    // settings and temporary folders.
    CliResult run(const QStringList& arguments)
    {
        const QString program = QStringLiteral(CORVANE_BINARY_DIR "/tools/corvane-cli/corvane-cli");
        if (!QFileInfo(program).isExecutable()) {
            ADD_FAILURE() << "corvane-cli is not built: " << program.toStdString();
            return {};
        }
        QProcess process;
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(120'000));
        CliResult result;
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    CliResult runFolders(QStringList extra = {})
    {
        return run(QStringList{QStringLiteral("run"), QStringLiteral("--primary"), primary, QStringLiteral("--secondary"),
                               secondary} + extra);
    }

    void writeDifferingFolders()
    {
        writeDatabase(primary + "~appt.isd", DataSetKind::Appointments, {{"1", stampOf(45000.5)}, {"2", stampOf(45001.5)}});
        writeDatabase(secondary + "~appt.isd", DataSetKind::Appointments, {{"1", stampOf(45000.5)}, {"3", stampOf(45000.5)}});
        for (const QString& folder : {primary, secondary}) {
            writeDatabase(folder + "~todo.isd", DataSetKind::ToDoItems, {{"10", stampOf(45000.5)}});
            writeDatabase(folder + "~phone.isd", DataSetKind::TelephoneBook, {});
        }
    }

    // A fingerprint of every file below the folders, to prove nothing changed.
    QMap<QString, QByteArray> fingerprints()
    {
        QMap<QString, QByteArray> prints;
        for (const QString& folder : {primary, secondary}) {
            QDirIterator files(folder, QDir::Files | QDir::Hidden);
            while (files.hasNext()) {
                const QString file = files.next();
                QFile in(file);
                in.open(QIODevice::ReadOnly);
                prints[file] = QCryptographicHash::hash(in.readAll(), QCryptographicHash::Sha256);
            }
        }
        return prints;
    }

    static std::string describe(const CliResult& result)
    {
        return "exit " + std::to_string(result.exitCode) + "\n--- stdout\n" + result.out.toStdString() +
               "--- stderr\n" + result.err.toStdString();
    }
};

TEST_F(CliTest, BadUsageExitsWithTwoAndTheUsage)
{
    writeDifferingFolders();
    const QStringList cases[] = {
        {},
        {QStringLiteral("sync")},
        {QStringLiteral("run")},
        {QStringLiteral("run"), QStringLiteral("--primary"), primary},
        {QStringLiteral("run"), QStringLiteral("--bogus")},
        {QStringLiteral("run"), QStringLiteral("job.sync"), QStringLiteral("--primary"), primary},
        {QStringLiteral("run"), path(QStringLiteral("no-such.sync"))},
        {QStringLiteral("run"), QStringLiteral("--primary"), primary, QStringLiteral("--secondary"), secondary,
         QStringLiteral("--smart-delete=maybe")},
        {QStringLiteral("run"), QStringLiteral("--primary"), primary, QStringLiteral("--secondary"), secondary,
         QStringLiteral("--data-sets"), QStringLiteral("appointments,calendar")},
    };
    for (const QStringList& arguments : cases) {
        const CliResult result = run(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.join(' ').toStdString() << "\n" << describe(result);
        EXPECT_FALSE(result.err.isEmpty()) << arguments.join(' ').toStdString();
    }
    EXPECT_TRUE(run({QStringLiteral("run")}).err.contains(QStringLiteral("Usage:")));
}

TEST_F(CliTest, SynchronisesThenFindsTheFoldersIdentical)
{
    writeDifferingFolders();
    const CliResult first = runFolders({QStringLiteral("--smart-delete=no")});
    ASSERT_EQ(first.exitCode, 0) << describe(first);
    EXPECT_TRUE(first.out.contains(QStringLiteral("Primary Record #  Sync Direction  Secondary Record #")))
        << describe(first);
    EXPECT_TRUE(first.out.contains(QStringLiteral("A2                --->            A2")) ||
                first.out.contains(QRegularExpression(QStringLiteral("A2 +---> *\n"))))
        << describe(first);
    EXPECT_TRUE(first.out.contains(QRegularExpression(QStringLiteral("Actual Results +4 +4")))) << describe(first);
    EXPECT_TRUE(first.out.contains(QRegularExpression(QStringLiteral("Expected Results +4 +4")))) << describe(first);
    EXPECT_EQ(test::readRecords(primary + "~appt.isd"), test::readRecords(secondary + "~appt.isd"));
    EXPECT_NE(lastSyncOf(primary + "~appt.isd", secondary + "~appt.isd"), QStringLiteral("<unset>"));

    const CliResult second = runFolders({QStringLiteral("--smart-delete=no")});
    EXPECT_EQ(second.exitCode, 0) << describe(second);
    EXPECT_TRUE(second.err.contains(QStringLiteral("Database's are Identical"))) << describe(second);

    // Without an answer for the Smart Delete question and no terminal to ask on.
    const CliResult unanswered = runFolders();
    EXPECT_EQ(unanswered.exitCode, 3) << describe(unanswered);
    EXPECT_TRUE(unanswered.err.contains(QStringLiteral("Would you like to enable Smart Delete?"))) << describe(unanswered);

    // A scheduled job leaves the window's last-used folders alone.
    EXPECT_EQ(settingOf(QStringLiteral("Recent File List"), QStringLiteral("LastUsedSource")), QStringLiteral("<unset>"));
}

TEST_F(CliTest, SmartDeleteYesDeletesWhatWasDeletedSinceTheLastRun)
{
    writeDifferingFolders();
    ASSERT_EQ(runFolders({QStringLiteral("--smart-delete=no")}).exitCode, 0);
    {
        RecordEngine direct;
        EngineHandle handle = 0;
        ASSERT_EQ(direct.VmxOpen((secondary + "~appt.isd").toStdString(), 0, Vmx::OpenReadWrite, handle), Vmx::Ok);
        ASSERT_EQ(direct.VmxDelete(handle, "1"), Vmx::Ok);
        direct.VmxClose(handle);
    }
    const CliResult result = runFolders({QStringLiteral("--smart-delete=yes")});
    ASSERT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_TRUE(result.out.contains(QRegularExpression(QStringLiteral("A1 +DELETE")))) << describe(result);
    EXPECT_EQ(test::readStamps(primary + "~appt.isd", DataSetKind::Appointments).count("1"), 0u);
}

TEST_F(CliTest, ADryRunChangesNoFileAndNoStamp)
{
    writeDifferingFolders();
    const auto before = fingerprints();
    const CliResult result = runFolders({QStringLiteral("--dry-run")});
    ASSERT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_TRUE(result.out.contains(QStringLiteral("Dry run: nothing was changed."))) << describe(result);
    EXPECT_TRUE(result.out.contains(QRegularExpression(QStringLiteral("A3 *\n")))) << describe(result);
    EXPECT_EQ(fingerprints(), before);
    EXPECT_FALSE(QFile::exists(configHome() + "/Corvane/Corvane.ini"));
}

TEST_F(CliTest, AFailureTheSystemReportsExitsWithOne)
{
    writeDatabase(secondary + "~appt.isd", DataSetKind::Appointments, {});
    const CliResult result = runFolders();
    EXPECT_EQ(result.exitCode, 1) << describe(result);
    EXPECT_TRUE(result.err.contains(QStringLiteral("There are no data files located in the Primary Folder location.")))
        << describe(result);
}

TEST_F(CliTest, APasswordWithoutATerminalComesFromTheKeyringOrAccessIsDenied)
{
    for (const QString& folder : {primary, secondary}) {
        writeDatabase(folder + "~appt.isd", DataSetKind::Appointments, {{"1", stampOf(45000.5)}}, {{"Write", "Secret"}});
        writeDatabase(folder + "~todo.isd", DataSetKind::ToDoItems, {});
        writeDatabase(folder + "~phone.isd", DataSetKind::TelephoneBook, {});
    }
    const CliResult denied = runFolders({QStringLiteral("--data-sets"), QStringLiteral("appointments")});
    EXPECT_EQ(denied.exitCode, 3) << describe(denied);
    EXPECT_TRUE(denied.err.contains(QStringLiteral("Access Denied"))) << describe(denied);

    // Saved by the window earlier (the identities were written by that first Next).
    ASSERT_TRUE(vault.write(sectionOf(primary + "~appt.isd", secondary + "~appt.isd"), QStringLiteral("secret")));
    const CliResult granted = runFolders({QStringLiteral("--data-sets"), QStringLiteral("appointments")});
    EXPECT_EQ(granted.exitCode, 0) << describe(granted);
    EXPECT_FALSE((granted.out + granted.err).contains(QStringLiteral("ecret"))) << describe(granted);
}

TEST_F(CliTest, RunsAJobFileAndPrintsAnFtpAddressWithItsPasswordMasked)
{
    writeDatabase(primary + "~appt.isd", DataSetKind::Appointments, {{"1", stampOf(45000.5)}});
    const QString served = makeDir(QStringLiteral("ftp-root")) + QLatin1Char('/');
    test::FtpServer::Options options;
    options.root = served;
    test::FtpServer server(options);
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();

    const QString job = path(QStringLiteral("nightly.sync"));
    WriteIniValue(job, QStringLiteral("Corvane"), QStringLiteral("Primary Folder"), primary);
    WriteIniValue(job, QStringLiteral("Corvane"), QStringLiteral("Secondary Folder"), server.address());
    WriteIniValue(job, QStringLiteral("Corvane"), QStringLiteral("ToDo Items"), QStringLiteral("0"));
    WriteIniValue(job, QStringLiteral("Corvane"), QStringLiteral("Telephone Book"), QStringLiteral("0"));

    // No appt.bak on the server yet: the upload offer needs an answer; a dry
    // run answers it No, since it changes no backup.
    const CliResult unanswered = run({QStringLiteral("run"), job});
    EXPECT_EQ(unanswered.exitCode, 3) << describe(unanswered);
    EXPECT_TRUE(unanswered.err.contains(QStringLiteral("Would you like us to upload your current data?")));
    const CliResult dry = run({QStringLiteral("run"), job, QStringLiteral("--dry-run")});
    EXPECT_EQ(dry.exitCode, 1) << describe(dry);
    EXPECT_TRUE(dry.err.contains(QStringLiteral("No Data Selections have been made!"))) << describe(dry);
    EXPECT_EQ(QDir(served).entryList(QDir::Files), QStringList());

    // Once a backup is there, the job runs through.
    {
        DataSetTable table;
        const QString staging = makeDir(QStringLiteral("staging")) + QLatin1Char('/');
        writeDatabase(staging + "~appt.isd", DataSetKind::Appointments, {{"2", stampOf(45000.5)}});
        ASSERT_TRUE(CompressToBackup(table.row(1), staging, served));
    }
    const CliResult result = run({QStringLiteral("run"), job, QStringLiteral("--smart-delete=no")});
    ASSERT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_TRUE(result.out.contains(MaskFtpPassword(server.address()))) << describe(result);
    EXPECT_FALSE((result.out + result.err).contains(server.options().password)) << describe(result);
    EXPECT_EQ(test::readRecords(primary + "~appt.isd").size(), 2u);
}

// Each way a requested data set can drop out of a run: the others are
// synchronised, the run says which one was left out and why, and exits 1.
TEST_F(CliTest, ARunThatLeftADataSetOutSynchronisesTheOthersAndExitsWithOne)
{
    struct Case {
        const char* name;
        std::function<void()> arrange; // leaves appointments unusable on the secondary
        QString reason;
    };
    const auto writeOthers = [this] {
        writeDatabase(primary + "~appt.isd", DataSetKind::Appointments, { { "1", stampOf(45000.5) } });
        writeDatabase(primary + "~todo.isd", DataSetKind::ToDoItems, { { "10", stampOf(45000.5) } });
        writeDatabase(secondary + "~todo.isd", DataSetKind::ToDoItems, { { "11", stampOf(45000.5) } });
    };
    const Case cases[] = {
        { "missing backup", writeOthers, QStringLiteral("backup file missing (appt.bak)") },
        { "damaged backup",
            [&] {
                writeOthers();
                QFile bad(secondary + "appt.bak");
                ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
                bad.write("this is not a zip archive");
            },
            QStringLiteral("backup file damaged (appt.bak)") },
        { "unreadable database",
            [&] {
                writeOthers();
                writeDatabase(secondary + "~appt.isd", DataSetKind::Appointments, { { "2", stampOf(45000.5) } });
                // It claims more records than it holds.
                sqlite3* db = nullptr;
                ASSERT_EQ(sqlite3_open((secondary + "~appt.isd").toUtf8().constData(), &db), SQLITE_OK);
                ASSERT_EQ(sqlite3_exec(db, "UPDATE meta SET value = 3 WHERE name = 'records'; DELETE FROM records",
                              nullptr, nullptr, nullptr),
                    SQLITE_OK);
                sqlite3_close(db);
            },
            QStringLiteral("database could not be read completely (Secondary Folder)") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& folder : { primary, secondary })
            for (const QString& file : QDir(folder).entryList(QDir::Files | QDir::Hidden))
                QFile::remove(folder + file);
        c.arrange();
        const CliResult result = runFolders({ QStringLiteral("--smart-delete=no"), QStringLiteral("--data-sets"),
            QStringLiteral("appointments,todo") });
        EXPECT_EQ(result.exitCode, 1) << describe(result);
        EXPECT_TRUE(result.err.contains(QStringLiteral("Appointments was left out: ") + c.reason)) << describe(result);
        EXPECT_FALSE(result.err.contains(QStringLiteral("ToDo Items was left out"))) << describe(result);
        // The data set that could be read was synchronised.
        EXPECT_EQ(test::readRecords(secondary + "~todo.isd").size(), 2u) << describe(result);
    }
}

TEST_F(CliTest, AFailedDownloadLeavesItsDataSetOutAndExitsWithOne)
{
    writeDatabase(primary + "~appt.isd", DataSetKind::Appointments, { { "1", stampOf(45000.5) } });
    const QString served = makeDir(QStringLiteral("ftp-root")) + QLatin1Char('/');
    {
        DataSetTable table;
        const QString staging = makeDir(QStringLiteral("staging")) + QLatin1Char('/');
        writeDatabase(staging + "~appt.isd", DataSetKind::Appointments, { { "2", stampOf(45000.5) } });
        ASSERT_TRUE(CompressToBackup(table.row(1), staging, served));
    }
    test::FtpServer::Options options;
    options.root = served;
    options.dropAfter = 16;
    test::FtpServer server(options);
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    const CliResult result = run(
        { QStringLiteral("run"), QStringLiteral("--primary"), primary, QStringLiteral("--secondary"), server.address(),
            QStringLiteral("--data-sets"), QStringLiteral("appointments"), QStringLiteral("--smart-delete=no") });
    EXPECT_EQ(result.exitCode, 1) << describe(result);
    EXPECT_TRUE(result.err.contains(QStringLiteral("Appointments was left out: download failed"))) << describe(result);
    EXPECT_FALSE((result.out + result.err).contains(server.options().password)) << describe(result);
}

// --- the recovery journal: history, show, undo ------------------------------

class CliUndoTest : public CliTest {
protected:
    // Appointment 1 newer in the primary (it overwrites the secondary's), 2
    // only in the primary and 3 only in the secondary (each is created on
    // the other side).
    void writeFolders()
    {
        writeDatabase(primary + "~appt.isd", DataSetKind::Appointments,
                      {{"1", stampOf(45002.5)}, {"2", stampOf(45001.5)}, {"4", stampOf(45000.5)}});
        writeDatabase(secondary + "~appt.isd", DataSetKind::Appointments,
                      {{"1", stampOf(45000.5)}, {"3", stampOf(45000.5)}, {"4", stampOf(45000.5)}});
    }

    CliResult runAppointments(const QString& smartDelete)
    {
        return runFolders({QStringLiteral("--data-sets"), QStringLiteral("appointments"),
                           QStringLiteral("--smart-delete=") + smartDelete});
    }

    // Writes a record straight into a database file, as the manager program would.
    static void putRecord(const QString& file, const std::string& key, const std::string& stamp)
    {
        RecordEngine direct;
        EngineHandle handle = 0;
        ASSERT_EQ(direct.VmxOpen(file.toStdString(), 0, Vmx::OpenReadWrite, handle), Vmx::Ok);
        RecordData data;
        RecordEngine::VmxStoreField(data, layoutOf(DataSetKind::Appointments).lastModifiedField, stamp);
        ASSERT_EQ(direct.VmxPut(handle, key, data, Vmx::PutAddOrReplace), Vmx::Ok);
        direct.VmxClose(handle);
    }

    static void deleteRecord(const QString& file, const std::string& key)
    {
        RecordEngine direct;
        EngineHandle handle = 0;
        ASSERT_EQ(direct.VmxOpen(file.toStdString(), 0, Vmx::OpenReadWrite, handle), Vmx::Ok);
        ASSERT_EQ(direct.VmxDelete(handle, key), Vmx::Ok);
        direct.VmxClose(handle);
    }
};

TEST_F(CliUndoTest, UndoPutsBackWhatACopyOverwroteAndRemovesWhatItCreated)
{
    writeFolders();
    const auto primaryBefore = test::readRecords(primary + "~appt.isd");
    const auto secondaryBefore = test::readRecords(secondary + "~appt.isd");
    const CliResult synced = runAppointments(QStringLiteral("no"));
    ASSERT_EQ(synced.exitCode, 0) << describe(synced);
    ASSERT_NE(test::readRecords(secondary + "~appt.isd"), secondaryBefore);

    const CliResult history = run({QStringLiteral("history")});
    EXPECT_EQ(history.exitCode, 0) << describe(history);
    EXPECT_TRUE(history.out.contains(QRegularExpression(QStringLiteral("\n1 +\\S+ \\S+ +1 +0 +2 +synchronised"))))
        << describe(history);
    const CliResult shown = run({QStringLiteral("show"), QStringLiteral("last")});
    EXPECT_EQ(shown.exitCode, 0) << describe(shown);
    EXPECT_TRUE(shown.out.contains(QRegularExpression(QStringLiteral("Appointments +secondary +overwritten +1 "))))
        << describe(shown);
    EXPECT_TRUE(shown.out.contains(QRegularExpression(QStringLiteral("Appointments +primary +created +3 "))))
        << describe(shown);

    // A dry run says what it would do and changes nothing.
    const auto synchronisedPrimary = test::readRecords(primary + "~appt.isd");
    const CliResult dry = run({QStringLiteral("undo"), QStringLiteral("1"), QStringLiteral("--dry-run")});
    EXPECT_EQ(dry.exitCode, 0) << describe(dry);
    EXPECT_TRUE(dry.out.contains(QStringLiteral("1 record(s) would be restored, 2 would be removed"))) << describe(dry);
    EXPECT_EQ(test::readRecords(primary + "~appt.isd"), synchronisedPrimary);

    const CliResult undone = run({QStringLiteral("undo"), QStringLiteral("last")});
    EXPECT_EQ(undone.exitCode, 0) << describe(undone);
    EXPECT_EQ(test::readRecords(primary + "~appt.isd"), primaryBefore);
    EXPECT_EQ(test::readRecords(secondary + "~appt.isd"), secondaryBefore);
    // The pair no longer matches its last sync: the next run copies, deletes nothing.
    EXPECT_EQ(lastSyncOf(primary + "~appt.isd", secondary + "~appt.isd"), QStringLiteral("0"));
    const CliResult again = runAppointments(QStringLiteral("yes"));
    EXPECT_EQ(again.exitCode, 0) << describe(again);
    EXPECT_EQ(test::readRecords(primary + "~appt.isd").size(), 4u) << describe(again);
}

TEST_F(CliUndoTest, UndoPutsBackWhatASmartDeleteDeleted)
{
    writeFolders();
    ASSERT_EQ(runAppointments(QStringLiteral("no")).exitCode, 0);
    deleteRecord(secondary + "~appt.isd", "4");
    const auto primaryBefore = test::readRecords(primary + "~appt.isd");
    const CliResult deleting = runAppointments(QStringLiteral("yes"));
    ASSERT_EQ(deleting.exitCode, 0) << describe(deleting);
    ASSERT_EQ(test::readRecords(primary + "~appt.isd").count("4"), 0u) << describe(deleting);

    const CliResult undone = run({QStringLiteral("undo"), QStringLiteral("2")});
    EXPECT_EQ(undone.exitCode, 0) << describe(undone);
    EXPECT_EQ(test::readRecords(primary + "~appt.isd"), primaryBefore) << describe(undone);
    // The undo is a run of its own: history numbers it 3.
    EXPECT_TRUE(run({QStringLiteral("history")}).out.contains(QRegularExpression(QStringLiteral("\n3 .*undo of run 2"))));
}

TEST_F(CliUndoTest, ARecordChangedAfterTheRunIsLeftAloneAndListed)
{
    writeFolders();
    ASSERT_EQ(runAppointments(QStringLiteral("no")).exitCode, 0);
    putRecord(secondary + "~appt.isd", "1", stampOf(45010.5)); // edited after the run
    const auto editedRecord = test::readRecords(secondary + "~appt.isd").at("1");

    const CliResult undone = run({QStringLiteral("undo"), QStringLiteral("last")});
    EXPECT_EQ(undone.exitCode, 0) << describe(undone);
    EXPECT_TRUE(undone.out.contains(QRegularExpression(QStringLiteral("CHANGED SINCE, left alone: Appointments +secondary +overwritten +1 "))))
        << describe(undone);
    EXPECT_EQ(test::readRecords(secondary + "~appt.isd").at("1"), editedRecord);
    // The rest of the run was undone.
    EXPECT_EQ(test::readRecords(secondary + "~appt.isd").count("2"), 0u);
    EXPECT_EQ(test::readRecords(primary + "~appt.isd").count("3"), 0u);
}

TEST_F(CliUndoTest, AnUnknownRunIsRefused)
{
    EXPECT_EQ(run({QStringLiteral("undo"), QStringLiteral("last")}).exitCode, 1);
    EXPECT_EQ(run({QStringLiteral("show"), QStringLiteral("7")}).exitCode, 1);
    EXPECT_EQ(run({QStringLiteral("undo")}).exitCode, 2);
    EXPECT_EQ(run({QStringLiteral("history")}).exitCode, 0);
}

// A run killed at any moment leaves the journal such that undoing every run,
// newest first, gives back the folders as they were: whatever reached a
// database was journalled first.
TEST_F(CliUndoTest, TheJournalSurvivesARunKilledAtAnyMoment)
{
    std::vector<test::TestRecord> primaryRecords;
    std::vector<test::TestRecord> secondaryRecords;
    for (int i = 0; i < 3000; ++i) {
        const std::string key = std::to_string(100000 + i);
        primaryRecords.push_back({key, stampOf(45000.5 + (i % 3 == 0 ? 2 : 0))});
        if (i % 2 == 0)
            secondaryRecords.push_back({key, stampOf(45000.5 + 1)});
    }
    const QString program = QStringLiteral(CORVANE_BINARY_DIR "/tools/corvane-cli/corvane-cli");
    for (const int killAfterMs : {40, 120, 250, 500}) {
        SCOPED_TRACE(killAfterMs);
        for (const QString& folder : {primary, secondary})
            for (const QString& file : QDir(folder).entryList(QDir::Files | QDir::Hidden))
                QFile::remove(folder + file);
        writeDatabase(primary + "~appt.isd", DataSetKind::Appointments, primaryRecords);
        writeDatabase(secondary + "~appt.isd", DataSetKind::Appointments, secondaryRecords);
        QFile::remove(stateHome() + "/Corvane/journal.db");
        QFile::remove(stateHome() + "/Corvane/journal.db-wal");
        QFile::remove(stateHome() + "/Corvane/journal.db-shm");
        const auto primaryBefore = test::readRecords(primary + "~appt.isd");
        const auto secondaryBefore = test::readRecords(secondary + "~appt.isd");

        QProcess killed;
        killed.setStandardInputFile(QProcess::nullDevice());
        killed.start(program, {QStringLiteral("run"), QStringLiteral("--primary"), primary, QStringLiteral("--secondary"),
                               secondary, QStringLiteral("--data-sets"), QStringLiteral("appointments"),
                               QStringLiteral("--smart-delete=no")});
        ASSERT_TRUE(killed.waitForStarted());
        QThread::msleep(static_cast<unsigned long>(killAfterMs));
        ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
        killed.waitForFinished();

        // The rerun finishes the work; then every run is undone, newest first.
        const CliResult rerun = runAppointments(QStringLiteral("no"));
        ASSERT_EQ(rerun.exitCode, 0) << describe(rerun);
        ASSERT_EQ(test::readRecords(primary + "~appt.isd"), test::readRecords(secondary + "~appt.isd"));
        const QStringList numbers = run({QStringLiteral("history")}).out.split('\n').filter(QRegularExpression(QStringLiteral("^\\d")));
        ASSERT_FALSE(numbers.isEmpty());
        for (auto it = numbers.crbegin(); it != numbers.crend(); ++it) {
            const CliResult undone = run({QStringLiteral("undo"), it->section(' ', 0, 0)});
            EXPECT_EQ(undone.exitCode, 0) << describe(undone);
            EXPECT_FALSE(undone.out.contains(QStringLiteral("CHANGED SINCE"))) << describe(undone);
        }
        EXPECT_EQ(test::readRecords(primary + "~appt.isd"), primaryBefore);
        EXPECT_EQ(test::readRecords(secondary + "~appt.isd"), secondaryBefore);
    }
}

// --- the mass-deletion guard --------------------------------------------------

class MassDeletionTest : public CliUndoTest {
protected:
    // Twenty appointments on both sides, synchronised once.
    void writeSynchronisedPair()
    {
        std::vector<test::TestRecord> records;
        for (int i = 1; i <= 20; ++i)
            records.push_back({std::to_string(i), stampOf(45000.5)});
        writeDatabase(primary + "~appt.isd", DataSetKind::Appointments, records);
        // The secondary lacks all but one, so that the first run copies and marks the pair.
        writeDatabase(secondary + "~appt.isd", DataSetKind::Appointments, {records.back()});
        ASSERT_EQ(runAppointments(QStringLiteral("no")).exitCode, 0);
        ASSERT_EQ(test::readRecords(secondary + "~appt.isd").size(), 20u);
    }
};

TEST_F(MassDeletionTest, AnUnattendedRunThatWouldDeleteMostOfADataSetStopsUnlessForced)
{
    writeSynchronisedPair();
    for (int i = 1; i <= 15; ++i)
        deleteRecord(secondary + "~appt.isd", std::to_string(i));
    const CliResult stopped = runAppointments(QStringLiteral("yes"));
    EXPECT_EQ(stopped.exitCode, 1) << describe(stopped);
    EXPECT_TRUE(stopped.err.contains(QStringLiteral("This run would delete 15 of the 20 Appointments records in the Primary Folder.")))
        << describe(stopped);
    EXPECT_EQ(test::readRecords(primary + "~appt.isd").size(), 20u);

    const CliResult forced = runFolders({QStringLiteral("--data-sets"), QStringLiteral("appointments"),
                                         QStringLiteral("--smart-delete=yes"), QStringLiteral("--force-delete")});
    EXPECT_EQ(forced.exitCode, 0) << describe(forced);
    EXPECT_EQ(test::readRecords(primary + "~appt.isd").size(), 5u);
}

TEST_F(MassDeletionTest, AnEmptiedSideOfAPairSynchronisedBeforeStopsAnUnattendedRun)
{
    writeSynchronisedPair();
    for (int i = 1; i <= 20; ++i)
        deleteRecord(primary + "~appt.isd", std::to_string(i));
    const auto secondaryBefore = test::readRecords(secondary + "~appt.isd");
    const CliResult stopped = runAppointments(QStringLiteral("no"));
    EXPECT_EQ(stopped.exitCode, 1) << describe(stopped);
    EXPECT_TRUE(stopped.err.contains(QStringLiteral("The Appointments data in the Primary Folder holds no record")))
        << describe(stopped);
    EXPECT_EQ(test::readRecords(secondary + "~appt.isd"), secondaryBefore);
}

TEST_F(MassDeletionTest, TenDeletionsOrHalfOrLessGoThroughWithoutAQuestion)
{
    writeSynchronisedPair();
    for (int i = 1; i <= 10; ++i)
        deleteRecord(secondary + "~appt.isd", std::to_string(i));
    const CliResult result = runAppointments(QStringLiteral("yes"));
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(test::readRecords(primary + "~appt.isd").size(), 10u);
}

} // namespace
} // namespace corvane
