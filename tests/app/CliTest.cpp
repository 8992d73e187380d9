#include "RecordEdits.h"
#include "WizardFixture.h"

#include "app/LocationText.h"
#include "secondary/BackupArchive.h"
#include "secondary/BackupSecondary.h"
#include "settings/IniFile.h"
#include "support/FtpServer.h"
#include "support/ServerPorts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <sqlite3.h>

#include <functional>
#include <utility>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>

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
    // settings and temporary folders; after the shell commands of
    // mountSetup in a mount namespace of its own, when given.
    CliResult run(const QStringList& arguments, int timeoutMs = 120'000, const QString& mountSetup = QString())
    {
        const QString program = QStringLiteral(CORVANE_BINARY_DIR "/tools/corvane-cli/corvane-cli");
        if (!QFileInfo(program).isExecutable()) {
            ADD_FAILURE() << "corvane-cli is not built: " << program.toStdString();
            return {};
        }
        QProcess process;
        process.setStandardInputFile(QProcess::nullDevice());
        if (mountSetup.isEmpty())
            process.start(program, arguments);
        else
            process.start(QStringLiteral("unshare"),
                QStringList { QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-ec"),
                    mountSetup + QStringLiteral("\nexec \"$0\" \"$@\""), program }
                    + arguments);
        EXPECT_TRUE(process.waitForFinished(timeoutMs)) << "still running after " << timeoutMs << " ms";
        CliResult result;
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    CliResult runFolders(QStringList extra = {}, int timeoutMs = 120'000, const QString& mountSetup = QString())
    {
        return run(QStringList { QStringLiteral("run"), QStringLiteral("--primary"), primary,
                       QStringLiteral("--secondary"), secondary }
                + extra,
            timeoutMs, mountSetup);
    }

    // Whether run() can mount in a namespace of its own.
    static bool mountNamespaces()
    {
        return QProcess::execute(QStringLiteral("unshare"), { QStringLiteral("-rm"), QStringLiteral("true") }) == 0;
    }

    void clearFolders()
    {
        for (const QString& folder : { primary, secondary })
            for (const QString& file : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
                QFile::remove(folder + file);
    }

    void writeDifferingFolders()
    {
        writeDatabase(
            primary + "~appt.isd", DataSetKind::Appointments, { { "1", stampOf(45000.5) }, { "2", stampOf(45001.5) } });
        writeDatabase(secondary + "~appt.isd", DataSetKind::Appointments,
            { { "1", stampOf(45000.5) }, { "3", stampOf(45000.5) } });
        for (const QString& folder : { primary, secondary }) {
            writeDatabase(folder + "~todo.isd", DataSetKind::ToDoItems, { { "10", stampOf(45000.5) } });
            writeDatabase(folder + "~phone.isd", DataSetKind::TelephoneBook, {});
        }
    }

    // appt.bak in a served folder, holding appointment 2.
    // A backup of one appointment; damage, when given, is SQL run on its
    // database before it is packed.
    bool serveAppointmentBackup(const QString& served, const char* damage = nullptr)
    {
        DataSetTable table;
        const QString staging = makeDir(QStringLiteral("staging")) + QLatin1Char('/');
        for (const char* name : { "~appt.isd", "~appt.ism" })
            QFile::remove(staging + name); // from an earlier case
        writeDatabase(staging + "~appt.isd", DataSetKind::Appointments, { { "2", stampOf(45000.5) } });
        if (damage && !execute(staging + "~appt.isd", damage))
            return false;
        return CompressToBackup(table.row(1), staging, served);
    }

    static bool execute(const QString& database, const char* sql)
    {
        sqlite3* db = nullptr;
        const bool done = sqlite3_open(database.toUtf8().constData(), &db) == SQLITE_OK
            && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return done;
    }

    // A fingerprint of every file below the folders, to prove nothing changed.
    QMap<QString, QByteArray> fingerprints()
    {
        QMap<QString, QByteArray> prints;
        for (const QString& folder : { primary, secondary }) {
            QDirIterator files(folder, QDir::Files | QDir::Hidden);
            while (files.hasNext()) {
                const QString file = files.next();
                if (!QFileInfo(file).isFile())
                    continue; // a pipe or a device: reading it could wait or grow for ever
                QFile in(file);
                in.open(QIODevice::ReadOnly);
                prints[file] = QCryptographicHash::hash(in.readAll(), QCryptographicHash::Sha256);
            }
        }
        return prints;
    }

    static std::string describe(const CliResult& result)
    {
        return "exit " + std::to_string(result.exitCode) + "\n--- stdout\n" + result.out.toStdString() + "--- stderr\n"
            + result.err.toStdString();
    }
};

// libcurl and the keyring (QtKeychain, Qt D-Bus, libsecret) live in modules
// opened only when a run needs them: a sync of two folders loads none of
// them. The dynamic loader names every object it loads (LD_DEBUG=files).
TEST_F(CliTest, ARunOnFoldersLoadsNeitherLibcurlNorTheKeyring)
{
    writeDifferingFolders();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral(CORVANE_BINARY_DIR "/tools/corvane-cli/corvane-cli"),
        { QStringLiteral("run"), QStringLiteral("--primary"), primary, QStringLiteral("--secondary"), secondary,
            QStringLiteral("--smart-delete=no") });
    ASSERT_TRUE(process.waitForFinished(120'000));
    const QString loaded = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 0) << loaded.toStdString();
    ASSERT_TRUE(loaded.contains(QStringLiteral("libsqlite3"))) << "the loader did not name what it loaded";
    for (const char* library :
        { "libcurl", "qt6keychain", "libQt6DBus", "libsecret", "corvane-remote", "corvane-keyring" })
        EXPECT_FALSE(loaded.contains(QLatin1String(library))) << library << " was loaded";
}

// A program outside its build tree opens modules only from the installation's
// module folder. Where the FTP module is not there, a run on an FTP address
// says so and fails; it never reports success.
TEST_F(CliTest, AMissingFtpModuleIsReportedAsAFailure)
{
    const QString installed = QStringLiteral(CORVANE_MODULE_DIR "/corvane-remote.so");
    if (QFile::exists(installed))
        GTEST_SKIP() << "an installed Corvane provides " << installed.toStdString();
    writeDatabase(primary + "~appt.isd", DataSetKind::Appointments, { { "1", stampOf(45000.5) } });
    const QString copy = makeDir(QStringLiteral("elsewhere")) + QStringLiteral("/corvane-cli");
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVANE_BINARY_DIR "/tools/corvane-cli/corvane-cli"), copy));
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(copy,
        { QStringLiteral("run"), QStringLiteral("--primary"), primary, QStringLiteral("--secondary"),
            QStringLiteral("ftp://corvane:secret@127.0.0.1:9/"), QStringLiteral("--data-sets=appointments") });
    ASSERT_TRUE(process.waitForFinished(120'000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Error opening ftp site.\nThe FTP support of this installation is "
                                            "missing: ")
        + installed + QStringLiteral(": ")))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Appointments left out"))) << err.toStdString();
}

TEST_F(CliTest, BadUsageExitsWithTwoAndTheUsage)
{
    writeDifferingFolders();
    const QStringList cases[] = {
        {},
        { QStringLiteral("sync") },
        { QStringLiteral("run") },
        { QStringLiteral("run"), QStringLiteral("--primary"), primary },
        { QStringLiteral("run"), QStringLiteral("--bogus") },
        { QStringLiteral("run"), QStringLiteral("job.sync"), QStringLiteral("--primary"), primary },
        { QStringLiteral("run"), path(QStringLiteral("no-such.sync")) },
        { QStringLiteral("run"), QStringLiteral("--primary"), primary, QStringLiteral("--secondary"), secondary,
            QStringLiteral("--smart-delete=maybe") },
        { QStringLiteral("run"), QStringLiteral("--primary"), primary, QStringLiteral("--secondary"), secondary,
            QStringLiteral("--data-sets"), QStringLiteral("appointments,calendar") },
        { QStringLiteral("undo") },
        { QStringLiteral("show"), QStringLiteral("1"), QStringLiteral("2") },
        { QStringLiteral("history"), QStringLiteral("--json") },
        { QStringLiteral("undo"), QStringLiteral("last"), QStringLiteral("--primary"), primary },
    };
    for (const QStringList& arguments : cases) {
        const CliResult result = run(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.join(' ').toStdString() << "\n" << describe(result);
        EXPECT_FALSE(result.err.isEmpty()) << arguments.join(' ').toStdString();
    }
    EXPECT_TRUE(run({ QStringLiteral("run") }).err.contains(QStringLiteral("Usage:")));
    EXPECT_TRUE(
        run({ QStringLiteral("undo") })
            .err.contains(QStringLiteral("corvane-cli: undo needs a run: a number from corvane-cli history, or last")));
    EXPECT_TRUE(run({ QStringLiteral("history"), QStringLiteral("--json") })
                    .err.contains(QStringLiteral("corvane-cli: --json does not go with history")));
}

// --help and --version answer on standard output and run nothing, wherever
// they stand and whatever else is given.
TEST_F(CliTest, HelpAndVersionAnswerWithoutRunning)
{
    writeDifferingFolders();
    const QString job = path(QStringLiteral("job.sync"));
    const struct {
        QStringList arguments;
        const char* expected;
    } cases[] = {
        { { QStringLiteral("--help") }, "Usage:\n  corvane-cli run JOB.sync" },
        { { QStringLiteral("-h") }, "\nExit codes:\n" },
        { { QStringLiteral("run"), job, QStringLiteral("--help") }, "  --smart-delete=MODE" },
        { { QStringLiteral("undo"), QStringLiteral("--help") },
            "Usage:\n  corvane-cli undo RUN [--dry-run]\n\ncorvane-cli undo: put back what run RUN overwrote" },
        { { QStringLiteral("--help"), QStringLiteral("show") }, "Usage:\n  corvane-cli show RUN\n" },
        { { QStringLiteral("--version") }, "corvane-cli " CORVANE_VERSION "\n" },
        { { QStringLiteral("run"), QStringLiteral("--primary"), primary, QStringLiteral("--secondary"), secondary,
              QStringLiteral("--version") },
            "corvane-cli " CORVANE_VERSION "\n" },
    };
    for (const auto& c : cases) {
        const CliResult result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 0) << describe(result);
        EXPECT_TRUE(result.out.contains(QString::fromUtf8(c.expected))) << describe(result);
        EXPECT_TRUE(result.err.isEmpty()) << describe(result);
    }
    // Nothing ran: no settings were written.
    EXPECT_FALSE(QFileInfo::exists(configHome() + QStringLiteral("/Corvane/Corvane.ini")));
}

TEST_F(CliTest, SynchronisesThenFindsTheFoldersIdentical)
{
    writeDifferingFolders();
    const CliResult first = runFolders({ QStringLiteral("--smart-delete=no") });
    ASSERT_EQ(first.exitCode, 0) << describe(first);
    EXPECT_TRUE(first.out.contains(QStringLiteral("Primary Record #  Sync Direction  Secondary Record #")))
        << describe(first);
    EXPECT_TRUE(first.out.contains(QStringLiteral("A2                --->            A2"))
        || first.out.contains(QRegularExpression(QStringLiteral("A2 +---> *\n"))))
        << describe(first);
    EXPECT_TRUE(first.out.contains(QRegularExpression(QStringLiteral("Actual Results +4 +4")))) << describe(first);
    EXPECT_TRUE(first.out.contains(QRegularExpression(QStringLiteral("Expected Results +4 +4")))) << describe(first);
    EXPECT_EQ(test::readRecords(primary + "~appt.isd"), test::readRecords(secondary + "~appt.isd"));
    EXPECT_NE(lastSyncOf(primary + "~appt.isd", secondary + "~appt.isd"), QStringLiteral("<unset>"));

    const CliResult second = runFolders({ QStringLiteral("--smart-delete=no") });
    EXPECT_EQ(second.exitCode, 0) << describe(second);
    EXPECT_TRUE(second.err.contains(QStringLiteral("Database's are Identical"))) << describe(second);

    // Without an answer for the Smart Delete question and no terminal to ask on.
    const CliResult unanswered = runFolders();
    EXPECT_EQ(unanswered.exitCode, 3) << describe(unanswered);
    EXPECT_TRUE(unanswered.err.contains(QStringLiteral("Would you like to enable Smart Delete?")))
        << describe(unanswered);

    // A scheduled job leaves the window's last-used folders alone.
    EXPECT_EQ(
        settingOf(QStringLiteral("Recent File List"), QStringLiteral("LastUsedSource")), QStringLiteral("<unset>"));
}

// Every run, whatever its end, appends one line to the run log in the state
// folder, readable by the owner only and without an FTP password.
TEST_F(CliTest, EachRunAppendsOneLineToTheOwnerOnlyRunLog)
{
    writeDifferingFolders();
    const QString ftp = QStringLiteral("ftp://ann:secret@127.0.0.1/backups/");
    const struct {
        QStringList arguments;
        int exitCode;
        const char* line; // after the time stamp
    } runs[] = {
        { { QStringLiteral("--smart-delete=no") }, 0,
            R"(job="\S+ <-> \S+" differences=2 applied=2 failed=0 outcome=synchronised exit=0)" },
        { { QStringLiteral("--smart-delete=no") }, 0, R"(differences=0 applied=0 failed=0 outcome=identical exit=0)" },
        { {}, 3, R"(differences=0 applied=0 failed=0 outcome=cancelled exit=3)" },
        { { QStringLiteral("--help") }, 0, nullptr },
        { { QStringLiteral("--dry-run"), QStringLiteral("--secondary"), ftp }, 1,
            R"(job="\S+ <-> ftp://ann:\*\*\*@127\.0\.0\.1/backups/" .* outcome=failed exit=1)" },
    };
    QStringList expected;
    for (const auto& r : runs) {
        const CliResult result = runFolders(r.arguments);
        EXPECT_EQ(result.exitCode, r.exitCode) << describe(result);
        if (r.line != nullptr)
            expected << QString::fromUtf8(r.line);
    }
    const CliResult missing = run({ QStringLiteral("run"), path(QStringLiteral("gone.sync")) });
    EXPECT_EQ(missing.exitCode, 2) << describe(missing);
    expected << QStringLiteral(R"(job="\S+/gone\.sync" differences=0 applied=0 failed=0 outcome=not-run exit=2)");

    QFile log(stateHome() + QStringLiteral("/Corvane/corvane-cli.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_FALSE(text.contains(QStringLiteral("secret")));
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), expected.size()) << text.toStdString();
    const QString time = QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d) )");
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].contains(QRegularExpression(time + QStringLiteral(".*") + expected[i] + QLatin1Char('$'))))
            << lines[i].toStdString() << "\n  expected " << expected[i].toStdString();
}

// A job file that cannot be a job is named with what is wrong with it; the
// run is not run (exit 2, logged not-run), as for a job file that is not there.
TEST_F(CliTest, AJobFileThatIsNoJobIsNamedWithItsFaultAndNotRun)
{
    writeDifferingFolders();
    const QByteArray job
        = "[Corvane]\r\nPrimary Folder=" + primary.toUtf8() + "\r\nSecondary Folder=" + secondary.toUtf8() + "\r\n";
    QByteArray utf16;
    for (const char c : job)
        utf16.append(c).append('\0');
    const struct {
        const char* name;
        QByteArray bytes;
        QString fault;
    } cases[] = {
        { "empty.sync", QByteArray(), QStringLiteral("is empty, so it has no Primary Folder entry") },
        { "blank.sync", QByteArray("\r\n  \n"), QStringLiteral("is empty, so it has no Primary Folder entry") },
        { "utf16-marked.sync", QByteArray("\xFF\xFE", 2) + utf16,
            QStringLiteral("is in UTF-16, not in 8-bit text; save it as UTF-8") },
        { "utf16-unmarked.sync", utf16, QStringLiteral("is in UTF-16, not in 8-bit text; save it as UTF-8") },
        { "binary.sync", QByteArray("PK\x03\x04\x14\0\0\0\x08\0", 10) + job,
            QStringLiteral("is not text (it holds NUL bytes or control characters)") },
        { "notes.sync", QByteArray("Remember to back up the phone book.\n"),
            QStringLiteral("has no Primary Folder entry (nor a Secondary Folder entry) in a [Corvane] section") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        const auto before = fingerprints();
        const CliResult result = run({ QStringLiteral("run"), file, QStringLiteral("--json") });
        EXPECT_EQ(result.exitCode, 2) << describe(result);
        EXPECT_TRUE(result.err.contains(QStringLiteral("The settings file %1 %2; nothing was loaded from it.")
                                            .arg(QFileInfo(file).absoluteFilePath(), c.fault)))
            << describe(result);
        EXPECT_FALSE(result.err.contains(QStringLiteral("MUST be different"))) << describe(result);
        EXPECT_TRUE(result.out.contains(QStringLiteral("\"outcome\": \"not-run\""))) << describe(result);
        EXPECT_EQ(fingerprints(), before);
    }
    // The same job as 8-bit text runs.
    const QString good = path(QStringLiteral("good.sync"));
    QFile out(good);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(job);
    out.close();
    EXPECT_EQ(run({ QStringLiteral("run"), good, QStringLiteral("--smart-delete=no") }).exitCode, 0);
}

// A settings folder that takes no writes, read-only or full: the records
// are copied and the record state keeps the moment, but the settings file
// cannot show it. The run says so, naming the data set and the settings
// file, exits 1 and is logged as failed. (Mounts in a user namespace of the run's own.)
TEST_F(CliTest, ALastSyncThatCannotBeSavedIsSaidAndEndsTheRunWithOne)
{
    if (!mountNamespaces())
        GTEST_SKIP() << "no user and mount namespaces here";
    const QString folder = configHome() + QStringLiteral("/Corvane");
    const struct {
        const char* name;
        QString mountSetup;
        QString cause;
    } cases[] = {
        { "read-only", QStringLiteral("mount --bind '%1' '%1'; mount -o remount,bind,ro '%1'").arg(folder),
            QStringLiteral("Read-only file system") },
        { "full",
            QStringLiteral("mount -t tmpfs -o size=64k tmpfs '%1'; cat /dev/zero > '%1/filler' 2>/dev/null || true")
                .arg(folder),
            QStringLiteral("the disk holding %1 is full").arg(folder) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolders();
        writeDifferingFolders();
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));

        const CliResult result = runFolders({ QStringLiteral("--smart-delete=no") }, 120'000, c.mountSetup);
        EXPECT_EQ(result.exitCode, 1) << describe(result);
        EXPECT_TRUE(result.err.contains(
            QStringLiteral(
                "The date of this synchronization of the Appointments data could not be written to the settings "
                "file; Corvane keeps it with the pair's record state, but other programs reading the settings file "
                "see the date before.\nThe settings file ")
            + folder + QStringLiteral("/Corvane.ini could not be written (") + c.cause + QLatin1Char(')')))
            << describe(result);
        EXPECT_EQ(test::readRecords(secondary + "~appt.isd").size(), 3u) << describe(result);
        QFile log(stateHome() + QStringLiteral("/Corvane/corvane-cli.log"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(log.readAll().trimmed().endsWith("applied=2 failed=0 outcome=failed exit=1"));
    }
}

// Another program's SQLite file where the journal belongs is set aside
// untouched and told once; the run goes on with a new journal.
TEST_F(CliTest, AForeignFileInThePlaceOfTheJournalIsSetAsideAndToldOnce)
{
    writeDifferingFolders();
    const QString journal = stateHome() + QStringLiteral("/Corvane/journal.db");
    ASSERT_TRUE(QDir().mkpath(stateHome() + QStringLiteral("/Corvane")));
    writeDatabase(journal, DataSetKind::TelephoneBook, { { "7", stampOf(45000.5) } });
    QFile foreign(journal);
    ASSERT_TRUE(foreign.open(QIODevice::ReadOnly));
    const QByteArray before = foreign.readAll();
    foreign.close();

    const CliResult result = runFolders({ QStringLiteral("--smart-delete=no") });
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    const QString told = QStringLiteral("Corvane's recovery journal was damaged or was not a journal of Corvane's; it "
                                        "was set aside as %1.damaged and a new one was started.")
                             .arg(journal);
    EXPECT_EQ(result.err.count(told), 1) << describe(result);
    QFile setAside(journal + QStringLiteral(".damaged"));
    ASSERT_TRUE(setAside.open(QIODevice::ReadOnly));
    EXPECT_EQ(setAside.readAll(), before);
    const CliResult history = run({ QStringLiteral("history") });
    EXPECT_EQ(history.exitCode, 0) << describe(history);
    EXPECT_FALSE(history.err.contains(QStringLiteral("set aside"))) << describe(history);
}

// The shell commands that put a full file system of its own over folder,
// holding what the folder held (see run()).
QString fullFileSystemOver(const QString& folder)
{
    return QStringLiteral("keep=$(mktemp -d); cp -a '%1/.' \"$keep\"; mount -t tmpfs -o size=1m tmpfs '%1'; "
                          "cp -a \"$keep/.\" '%1'; cat /dev/zero > '%1/filler' 2>/dev/null || true")
        .arg(folder);
}

// A full disk is named as such, with the folder, wherever it strikes: the
// data files, the state folder (journal and record state), the backups.
// Nothing is changed where nothing could be kept, and the run exits 1.
TEST_F(CliTest, AFullDiskIsNamedWithItsFolderWhereverItStrikes)
{
    if (!mountNamespaces())
        GTEST_SKIP() << "no user and mount namespaces here";
    const QString stateFolder = stateHome() + QStringLiteral("/Corvane");
    const QString secondaryFolder = QDir::cleanPath(secondary);
    const struct {
        const char* name;
        std::function<void()> arrange;
        QString full; // the folder on the full file system
        QStringList said;
    } cases[] = {
        { "secondary data folder", [this] { writeDifferingFolders(); }, secondaryFolder,
            { QStringLiteral("No change was made to ") + secondary
                + QStringLiteral("~appt.isd (the Appointments data): the disk is full") } },
        { "state folder", [this] { writeDifferingFolders(); }, stateFolder,
            { QStringLiteral("The recovery journal could not be written, so no record was changed."),
                QStringLiteral("the disk holding %1 is full").arg(stateFolder) } },
        { "backup folder",
            [this] {
                writeDatabase(primary + "~appt.isd", DataSetKind::Appointments,
                    { { "1", stampOf(45000.5) }, { "5", stampOf(45001.5) } });
                ASSERT_TRUE(serveAppointmentBackup(secondary));
            },
            secondaryFolder,
            { QStringLiteral("The synchronized Appointments could not be written back to the Secondary Folder; its "
                             "backup there is unchanged"),
                QStringLiteral("appt.bak cannot be written: the disk holding %1 is full").arg(secondaryFolder) } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolders();
        QDir(stateFolder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(stateFolder));
        c.arrange();
        const CliResult result
            = runFolders({ QStringLiteral("--smart-delete=no"), QStringLiteral("--data-sets=appointments") }, 120'000,
                fullFileSystemOver(c.full));
        EXPECT_EQ(result.exitCode, 1) << describe(result);
        for (const QString& text : c.said)
            EXPECT_TRUE(result.err.contains(text)) << text.toStdString() << "\n" << describe(result);
    }
}

// Checks a --json document against tools/corvane-cli/run-report.schema.json
// with python3-jsonschema; returns the document, or an empty one after a
// failure.
QJsonObject checkedReport(const CliResult& result)
{
    QProcess check;
    check.start(QStringLiteral("python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import json, sys, jsonschema\n"
                           "jsonschema.validate(json.load(sys.stdin), json.load(open(sys.argv[1])))"),
            QStringLiteral(CORVANE_SOURCE_DIR "/tools/corvane-cli/run-report.schema.json") });
    check.write(result.out.toUtf8());
    check.closeWriteChannel();
    EXPECT_TRUE(check.waitForFinished(60'000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString() << result.out.toStdString();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << result.out.toStdString();
    EXPECT_EQ(document.object().value(QStringLiteral("exitCode")).toInt(-1), result.exitCode);
    return document.object();
}

QJsonObject dataSetIn(const QJsonObject& report, int index)
{
    return report.value(QStringLiteral("dataSets")).toArray().at(index).toObject();
}

// --json: one document on standard output, the tables on standard error, the
// exit code as without it.
TEST_F(CliTest, JsonReportsASyncThenAnIdenticalRun)
{
    writeDifferingFolders();
    const CliResult first = runFolders({ QStringLiteral("--smart-delete=no"), QStringLiteral("--json") });
    ASSERT_EQ(first.exitCode, 0) << describe(first);
    EXPECT_TRUE(first.err.contains(QStringLiteral("Primary Record #  Sync Direction  Secondary Record #")))
        << describe(first);
    const QJsonObject synced = checkedReport(first);
    EXPECT_EQ(synced.value(QStringLiteral("outcome")).toString(), QStringLiteral("synchronised"));
    EXPECT_EQ(synced.value(QStringLiteral("primary")).toString(), primary);
    const QJsonObject rows = synced.value(QStringLiteral("rows")).toObject();
    EXPECT_EQ(rows.value(QStringLiteral("differences")).toInt(), 2);
    EXPECT_EQ(rows.value(QStringLiteral("applied")).toInt(), 2);
    EXPECT_EQ(rows.value(QStringLiteral("failed")).toInt(), 0);
    const QJsonObject appointments = dataSetIn(synced, 0);
    EXPECT_EQ(appointments.value(QStringLiteral("name")).toString(), QStringLiteral("appointments"));
    EXPECT_EQ(appointments.value(QStringLiteral("rows")).toObject().value(QStringLiteral("toSecondary")).toInt(), 1);
    EXPECT_EQ(appointments.value(QStringLiteral("rows")).toObject().value(QStringLiteral("toPrimary")).toInt(), 1);
    EXPECT_EQ(appointments.value(QStringLiteral("copied")).toInt(), 2);
    EXPECT_EQ(appointments.value(QStringLiteral("records")).toObject().value(QStringLiteral("primary")).toInt(), 2);
    const QJsonObject primarySide
        = synced.value(QStringLiteral("summary")).toObject().value(QStringLiteral("primary")).toObject();
    EXPECT_EQ(primarySide.value(QStringLiteral("actual")).toInt(), 4);
    EXPECT_TRUE(synced.value(QStringLiteral("leftOut")).toArray().isEmpty());

    const CliResult second = runFolders({ QStringLiteral("--smart-delete=no"), QStringLiteral("--json") });
    EXPECT_EQ(second.exitCode, 0) << describe(second);
    const QJsonObject identical = checkedReport(second);
    EXPECT_EQ(identical.value(QStringLiteral("outcome")).toString(), QStringLiteral("identical"));
    EXPECT_EQ(identical.value(QStringLiteral("rows")).toObject().value(QStringLiteral("differences")).toInt(), 0);
    EXPECT_FALSE(identical.value(QStringLiteral("synchronised")).toBool());
}

TEST_F(CliTest, JsonNamesWhatWasLeftOutAndWhy)
{
    writeDifferingFolders();
    // No Telephone Book on the secondary side, not even as a backup.
    for (const QString& file : QDir(secondary).entryList({ QStringLiteral("~phone.*") }, QDir::Files | QDir::Hidden))
        ASSERT_TRUE(QFile::remove(secondary + file));
    const CliResult result = runFolders({ QStringLiteral("--smart-delete=no"), QStringLiteral("--json"),
        QStringLiteral("--data-sets"), QStringLiteral("appointments,phone") });
    const QJsonObject report = checkedReport(result);
    EXPECT_FALSE(dataSetIn(report, 1).value(QStringLiteral("selected")).toBool());
    EXPECT_EQ(dataSetIn(report, 1).value(QStringLiteral("leftOut")).toString(), QStringLiteral("not selected"));
    EXPECT_TRUE(dataSetIn(report, 2).value(QStringLiteral("selected")).toBool());
    EXPECT_FALSE(dataSetIn(report, 2).value(QStringLiteral("leftOut")).toString().isEmpty()) << describe(result);
    EXPECT_TRUE(dataSetIn(report, 0).value(QStringLiteral("leftOut")).isNull());
    QStringList leftOut;
    for (const QJsonValue& entry : report.value(QStringLiteral("leftOut")).toArray())
        leftOut << entry.toObject().value(QStringLiteral("dataSet")).toString();
    EXPECT_EQ(leftOut, (QStringList { QStringLiteral("todo"), QStringLiteral("phone") }));
}

TEST_F(CliTest, JsonReportsAFailureWithThePasswordMasked)
{
    writeDifferingFolders();
    const CliResult result = runFolders({ QStringLiteral("--json"), QStringLiteral("--dry-run"),
        QStringLiteral("--secondary"), QStringLiteral("ftp://ann:secret@127.0.0.1/backups/") });
    EXPECT_EQ(result.exitCode, 1) << describe(result);
    const QJsonObject report = checkedReport(result);
    EXPECT_EQ(report.value(QStringLiteral("outcome")).toString(), QStringLiteral("failed"));
    EXPECT_EQ(report.value(QStringLiteral("secondary")).toString(), QStringLiteral("ftp://ann:***@127.0.0.1/backups/"));
    EXPECT_FALSE(result.out.contains(QStringLiteral("secret")));
}

TEST_F(CliTest, SmartDeleteYesDeletesWhatWasDeletedSinceTheLastRun)
{
    writeDifferingFolders();
    ASSERT_EQ(runFolders({ QStringLiteral("--smart-delete=no") }).exitCode, 0);
    test::deleteRecords(secondary + "~appt.isd", { "1" });
    const CliResult result = runFolders({ QStringLiteral("--smart-delete=yes") });
    ASSERT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_TRUE(result.out.contains(QRegularExpression(QStringLiteral("A1 +DELETE")))) << describe(result);
    EXPECT_EQ(test::readStamps(primary + "~appt.isd", DataSetKind::Appointments).count("1"), 0u);
}

TEST_F(CliTest, ADryRunChangesNoFileAndNoStamp)
{
    writeDifferingFolders();
    const auto before = fingerprints();
    const CliResult result = runFolders({ QStringLiteral("--dry-run") });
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
    for (const QString& folder : { primary, secondary }) {
        writeDatabase(
            folder + "~appt.isd", DataSetKind::Appointments, { { "1", stampOf(45000.5) } }, { { "Write", "Secret" } });
        writeDatabase(folder + "~todo.isd", DataSetKind::ToDoItems, {});
        writeDatabase(folder + "~phone.isd", DataSetKind::TelephoneBook, {});
    }
    const CliResult denied = runFolders({ QStringLiteral("--data-sets"), QStringLiteral("appointments") });
    EXPECT_EQ(denied.exitCode, 3) << describe(denied);
    EXPECT_TRUE(denied.err.contains(QStringLiteral("Access Denied"))) << describe(denied);

    // Saved by the window earlier (the identities were written by that first Next).
    ASSERT_TRUE(vault.write(sectionOf(primary + "~appt.isd", secondary + "~appt.isd"), QStringLiteral("secret")));
    const CliResult granted = runFolders({ QStringLiteral("--data-sets"), QStringLiteral("appointments") });
    EXPECT_EQ(granted.exitCode, 0) << describe(granted);
    EXPECT_FALSE((granted.out + granted.err).contains(QStringLiteral("ecret"))) << describe(granted);
}

// A store-only account whose backup a write in place that broke off cut
// short, with the whole copy beside it: the run takes the copy, says so,
// synchronises, and leaves the backup whole; the next run converges.
TEST_F(CliTest, AStoreOnlyAccountsBackupCutShortIsRecoveredFromTheWholeCopy)
{
    CORVANE_SKIP_WITHOUT_SERVER_PORTS();
    writeDatabase(primary + "~appt.isd", DataSetKind::Appointments, { { "1", stampOf(45000.5) } });
    const QString served = makeDir(QStringLiteral("ftp-root")) + QLatin1Char('/');
    ASSERT_TRUE(serveAppointmentBackup(served));
    QFile backup(served + "appt.bak");
    ASSERT_TRUE(backup.open(QIODevice::ReadWrite));
    const QByteArray whole = backup.readAll();
    ASSERT_TRUE(backup.resize(whole.size() / 2));
    backup.close();
    QFile copy(served + "appt.bak.corvane-upload");
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(whole);
    copy.close();
    test::FtpServer::Options options;
    options.root = served;
    options.storeOnly = true;
    test::FtpServer server(options);
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    const QStringList arguments { QStringLiteral("run"), QStringLiteral("--primary"), primary,
        QStringLiteral("--secondary"), server.address(), QStringLiteral("--data-sets=appointments"),
        QStringLiteral("--smart-delete=no") };

    const CliResult first = run(arguments);
    EXPECT_EQ(first.exitCode, 0) << describe(first);
    EXPECT_TRUE(first.err.contains(QStringLiteral("The backup appt.bak on the server is damaged (cut short by a "
                                                  "write that broke off); the whole copy beside it")))
        << describe(first);
    EXPECT_EQ(test::readRecords(primary + "~appt.isd").size(), 2u);
    const CliResult second = run(arguments);
    EXPECT_EQ(second.exitCode, 0) << describe(second);
    EXPECT_FALSE(second.err.contains(QStringLiteral("damaged"))) << describe(second);
    EXPECT_TRUE(second.err.contains(QStringLiteral("Database's are Identical"))) << describe(second);
}

TEST_F(CliTest, RunsAJobFileAndPrintsAnFtpAddressWithItsPasswordMasked)
{
    CORVANE_SKIP_WITHOUT_SERVER_PORTS();
    writeDatabase(primary + "~appt.isd", DataSetKind::Appointments, { { "1", stampOf(45000.5) } });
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
    const CliResult unanswered = run({ QStringLiteral("run"), job });
    EXPECT_EQ(unanswered.exitCode, 3) << describe(unanswered);
    EXPECT_TRUE(unanswered.err.contains(QStringLiteral("Would you like us to upload your current data?")));
    const CliResult dry = run({ QStringLiteral("run"), job, QStringLiteral("--dry-run") });
    EXPECT_EQ(dry.exitCode, 1) << describe(dry);
    // The run says what it left out, not the window's advice to click NEXT.
    EXPECT_FALSE(dry.err.contains(QStringLiteral("click NEXT"))) << describe(dry);
    EXPECT_TRUE(dry.err.contains(
        QStringLiteral("Appointments left out: no backup on the server, and uploading one was declined (appt.bak)")))
        << describe(dry);
    EXPECT_TRUE(dry.err.contains(QStringLiteral("no data set is left to synchronise"))) << describe(dry);
    EXPECT_EQ(QDir(served).entryList(QDir::Files), QStringList());

    // Once a backup is there, the job runs through.
    ASSERT_TRUE(serveAppointmentBackup(served));
    const CliResult result = run({ QStringLiteral("run"), job, QStringLiteral("--smart-delete=no") });
    ASSERT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_TRUE(result.out.contains(maskFtpPassword(server.address()))) << describe(result);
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
        QString mountSetup = QString(); // see run()
    };
    sqlite3* holder = nullptr; // another program's connection, holding its lock during the run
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
        // A count no file of its size can hold, which memory was once sized by.
        { "backup holding a database with an impossible record count",
            [&] {
                writeOthers();
                ASSERT_TRUE(
                    serveAppointmentBackup(secondary, "UPDATE meta SET value = 2147483647 WHERE name = 'records'"));
            },
            QStringLiteral("backup file damaged (appt.bak)") },
        { "database with an impossible record count",
            [&] {
                writeOthers();
                writeDatabase(secondary + "~appt.isd", DataSetKind::Appointments, { { "2", stampOf(45000.5) } });
                ASSERT_TRUE(
                    execute(secondary + "~appt.isd", "UPDATE meta SET value = 2147483647 WHERE name = 'records'"));
            },
            QStringLiteral("database could not be opened (") + secondary
                + "~appt.isd: the file is damaged or truncated)" },
        { "pipe as secondary data file",
            [&] {
                writeOthers();
                ASSERT_EQ(::mkfifo(QFile::encodeName(secondary + "~appt.isd").constData(), 0600), 0);
            },
            QStringLiteral("database could not be opened (") + secondary + "~appt.isd is a named pipe)" },
        { "database held locked by another program",
            [&] {
                writeOthers();
                writeDatabase(secondary + "~appt.isd", DataSetKind::Appointments, { { "2", stampOf(45000.5) } });
                ASSERT_EQ(sqlite3_open((secondary + "~appt.isd").toUtf8().constData(), &holder), SQLITE_OK);
                ASSERT_EQ(sqlite3_exec(holder,
                              "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; "
                              "UPDATE meta SET value = value WHERE name = 'records'",
                              nullptr, nullptr, nullptr),
                    SQLITE_OK);
            },
            QStringLiteral("database could not be opened (") + secondary
                + "~appt.isd: the file is in use by another program)" },
        { "temporary folder full",
            [&] {
                writeOthers();
                ASSERT_TRUE(serveAppointmentBackup(secondary));
            },
            QStringLiteral("backup could not be copied into the temporary folder (appt.bak needs "),
            QStringLiteral(
                "mount -t tmpfs -o size=64k tmpfs \"$TMPDIR\"; cat /dev/zero > \"$TMPDIR/filler\" 2>/dev/null "
                "|| true") },
        { "temporary folder too small for the unpacked database",
            [&] {
                writeOthers();
                ASSERT_TRUE(serveAppointmentBackup(secondary));
            },
            QStringLiteral("backup could not be copied into the temporary folder (The backup file "),
            // Room for the backup file, not for the database it unpacks to.
            QStringLiteral(
                "mount -t tmpfs -o size=64k tmpfs \"$TMPDIR\"; head -c 57344 /dev/zero > \"$TMPDIR/filler\"") },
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
        if (!c.mountSetup.isEmpty() && !mountNamespaces())
            continue;
        clearFolders();
        c.arrange();
        const CliResult result = runFolders(
            { QStringLiteral("--smart-delete=no"), QStringLiteral("--data-sets"), QStringLiteral("appointments,todo") },
            120'000, c.mountSetup);
        sqlite3_close(std::exchange(holder, nullptr));
        EXPECT_EQ(result.exitCode, 1) << describe(result);
        EXPECT_TRUE(result.err.contains(QStringLiteral("Appointments was left out: ") + c.reason)) << describe(result);
        EXPECT_FALSE(result.err.contains(QStringLiteral("ToDo Items was left out"))) << describe(result);
        // The data set that could be read was synchronised.
        EXPECT_EQ(test::readRecords(secondary + "~todo.isd").size(), 2u) << describe(result);
    }
}

// Another program writing a database when the sync changes it: the run
// names the file and the cause, and that pair stays unmarked.
TEST_F(CliTest, ADatabaseAnotherProgramIsWritingIsNamedWithTheCause)
{
    writeDifferingFolders();
    ASSERT_EQ(runFolders({ QStringLiteral("--smart-delete=no") }).exitCode, 0);
    test::putAppointment(primary + "~appt.isd", "9", 45010.5, "new");
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open((secondary + "~appt.isd").toUtf8().constData(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    const CliResult result = runFolders({ QStringLiteral("--smart-delete=no") });
    sqlite3_close(writer);
    EXPECT_EQ(result.exitCode, 1) << describe(result);
    EXPECT_TRUE(result.err.contains(QStringLiteral("No change was made to ") + secondary
        + "~appt.isd (the Appointments data): the file is read-only or in use by another program"))
        << describe(result);
    EXPECT_EQ(test::appointmentKeys(secondary).count("9"), 0u);
    EXPECT_FALSE(result.err.contains(QStringLiteral("ToDo Items data"))) << describe(result);
}

// A pipe or a device under a data, companion or backup file's name is
// refused unread: the run neither hangs on a pipe nor reads /dev/zero until
// memory runs out, says which file it refused, writes nothing and exits 1.
TEST_F(CliTest, APipeOrADeviceInPlaceOfAFileIsRefusedAndNothingIsWritten)
{
    enum class Kind { Pipe, ZeroDevice };
    struct Case {
        const char* name;
        QString file; // replaced by the pipe or device
        Kind kind;
        QString says;
    };
    const QString backup = secondary + "appt.bak";
    const Case cases[] = {
        { "pipe as primary data file", primary + "~appt.isd", Kind::Pipe, primary + "~appt.isd" },
        { "device as primary data file", primary + "~appt.isd", Kind::ZeroDevice, primary + "~appt.isd" },
        { "pipe as secondary companion", secondary + "~appt.ism", Kind::Pipe, secondary + "~appt.isd" },
        { "device as secondary companion", secondary + "~appt.ism", Kind::ZeroDevice, secondary + "~appt.isd" },
        { "pipe as backup", backup, Kind::Pipe, QStringLiteral("backup is not a regular file (appt.bak)") },
        { "device as backup", backup, Kind::ZeroDevice, QStringLiteral("backup is not a regular file (appt.bak)") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolders();
        writeDifferingFolders();
        ASSERT_EQ(runFolders({ QStringLiteral("--smart-delete=no") }).exitCode, 0); // as after any earlier run
        if (c.file == backup) { // appointments from a folder of backups
            QFile::remove(secondary + "~appt.isd");
            QFile::remove(secondary + "~appt.ism");
        }
        QFile::remove(c.file);
        if (c.kind == Kind::Pipe)
            ASSERT_EQ(::mkfifo(QFile::encodeName(c.file).constData(), 0600), 0);
        else
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), c.file));
        const QMap<QString, QByteArray> before = fingerprints();

        const CliResult result = runFolders({ QStringLiteral("--smart-delete=no") });
        EXPECT_EQ(result.exitCode, 1) << describe(result);
        EXPECT_TRUE(result.err.contains(c.says)) << describe(result);
        EXPECT_EQ(fingerprints(), before) << describe(result);
        EXPECT_FALSE(QFileInfo(c.file).isFile());
    }
}

// Corvane's own files, and the job it is given: whatever else is under the
// name, a run ends at once with a message that names the file and says
// what it is, and the exit code it would have without that file (the run
// log) or that of a run that could not do its work.
enum class OwnFile { Settings, ManagerSettings, Job, RunLog, RecordState, Journal };
struct OwnFileCase {
    const char* name;
    OwnFile file;
    int exitCode;
    bool readWhole; // read whole into memory, so bounded in size
};

class CliOwnFileTest : public CliTest, public ::testing::WithParamInterface<OwnFileCase> {
protected:
    QString fileOf(OwnFile file) const
    {
        switch (file) {
        case OwnFile::Settings:
            return configHome() + QStringLiteral("/Corvane/Corvane.ini");
        case OwnFile::ManagerSettings:
            return configHome() + QStringLiteral("/ALMANOR/ALMANOR.ini");
        case OwnFile::Job:
            return path(QStringLiteral("nightly.sync"));
        case OwnFile::RunLog:
            return stateHome() + QStringLiteral("/Corvane/corvane-cli.log");
        case OwnFile::RecordState:
            return stateHome() + QStringLiteral("/Corvane/record-state.sqlite");
        case OwnFile::Journal:
            return stateHome() + QStringLiteral("/Corvane/journal.db");
        }
        return QString();
    }
};

TEST_P(CliOwnFileTest, AnythingButARegularFileEndsTheRunAtOnceWithWhatItIs)
{
    enum class Hostile { Pipe, ZeroDevice, Folder, LinkLoop, Oversized };
    struct Kind {
        Hostile hostile;
        QString says;
    };
    std::vector<Kind> kinds { { Hostile::Pipe, QStringLiteral("is a named pipe") },
        { Hostile::ZeroDevice, QStringLiteral("is a device") }, { Hostile::Folder, QStringLiteral("is a folder") },
        { Hostile::LinkLoop, QStringLiteral("is a loop of symbolic links") } };
    if (GetParam().readWhole)
        kinds.push_back({ Hostile::Oversized, QStringLiteral("is larger than 1 MiB") });
    const QString file = fileOf(GetParam().file);
    const QByteArray name = QFile::encodeName(file);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.says.toStdString());
        clearFolders();
        writeDifferingFolders();
        QFile::remove(file);
        QDir(file).removeRecursively();
        switch (kind.hostile) {
        case Hostile::Pipe:
            ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
            break;
        case Hostile::ZeroDevice:
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), file));
            break;
        case Hostile::Folder:
            ASSERT_TRUE(QDir().mkdir(file));
            break;
        case Hostile::LinkLoop:
            ASSERT_EQ(::symlink(name.constData(), name.constData()), 0);
            break;
        case Hostile::Oversized: {
            QFile big(file);
            ASSERT_TRUE(big.open(QIODevice::WriteOnly));
            ASSERT_TRUE(big.resize(2 * 1024 * 1024));
            break;
        }
        }
        const QStringList options { QStringLiteral("--smart-delete=no") };
        const CliResult result = GetParam().file == OwnFile::Job
            ? run(QStringList { QStringLiteral("run"), file } + options, 30'000)
            : runFolders(options, 30'000);
        EXPECT_EQ(result.exitCode, GetParam().exitCode) << describe(result);
        EXPECT_TRUE(result.err.contains(file + QLatin1Char(' ') + kind.says)) << describe(result);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, CliOwnFileTest,
    ::testing::Values(OwnFileCase { "Settings", OwnFile::Settings, 1, true },
        OwnFileCase { "ManagerSettings", OwnFile::ManagerSettings, 1, true },
        OwnFileCase { "Job", OwnFile::Job, 2, true }, OwnFileCase { "RunLog", OwnFile::RunLog, 0, false },
        OwnFileCase { "RecordState", OwnFile::RecordState, 1, false },
        OwnFileCase { "Journal", OwnFile::Journal, 1, false }),
    [](const ::testing::TestParamInfo<OwnFileCase>& info) { return std::string(info.param.name); });

TEST_F(CliTest, AFailedDownloadLeavesItsDataSetOutAndExitsWithOne)
{
    CORVANE_SKIP_WITHOUT_SERVER_PORTS();
    writeDatabase(primary + "~appt.isd", DataSetKind::Appointments, { { "1", stampOf(45000.5) } });
    const QString served = makeDir(QStringLiteral("ftp-root")) + QLatin1Char('/');
    ASSERT_TRUE(serveAppointmentBackup(served));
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

// An account that may store but not rename or delete: the synchronised
// backup is written over the old one in place, checked, and the run says
// once that the server allows no safe replace.
TEST_F(CliTest, AStoreOnlyFtpAccountGetsItsBackupsWrittenInPlace)
{
    CORVANE_SKIP_WITHOUT_SERVER_PORTS();
    DataSetTable table;
    const QString served = makeDir(QStringLiteral("ftp-root")) + QLatin1Char('/');
    const QString staging = makeDir(QStringLiteral("staging")) + QLatin1Char('/');
    writeDatabase(staging + "~appt.isd", DataSetKind::Appointments, { { "2", stampOf(45000.5) } });
    writeDatabase(staging + "~todo.isd", DataSetKind::ToDoItems, { { "20", stampOf(45000.5) } });
    ASSERT_TRUE(CompressToBackup(table.row(1), staging, served));
    ASSERT_TRUE(CompressToBackup(table.row(2), staging, served));
    writeDatabase(primary + "~appt.isd", DataSetKind::Appointments, { { "1", stampOf(45000.5) } });
    writeDatabase(primary + "~todo.isd", DataSetKind::ToDoItems, { { "10", stampOf(45000.5) } });
    test::FtpServer::Options options;
    options.root = served;
    options.storeOnly = true;
    test::FtpServer server(options);
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();

    const CliResult result = run(
        { QStringLiteral("run"), QStringLiteral("--primary"), primary, QStringLiteral("--secondary"), server.address(),
            QStringLiteral("--data-sets"), QStringLiteral("appointments,todo"), QStringLiteral("--smart-delete=no") });
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(result.err.count(QStringLiteral("The FTP server does not allow a safe replace")), 1) << describe(result);
    for (const int row : { 1, 2 }) {
        const QString unpacked = makeDir(QStringLiteral("unpacked%1").arg(row)) + QLatin1Char('/');
        const QString dataFile = table.row(row).PrimaryFile;
        QString error;
        ASSERT_TRUE(BackupArchive::unpack(
            served + table.row(row).BackupFile, unpacked, { dataFile, companionFileName(dataFile) }, &error))
            << error.toStdString();
        EXPECT_EQ(test::readRecords(unpacked + dataFile).size(), 2u) << row;
    }
    EXPECT_TRUE(server.commandLog().contains(QStringLiteral("RNFR"))) << server.commandLog().toStdString();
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
            { { "1", stampOf(45002.5) }, { "2", stampOf(45001.5) }, { "4", stampOf(45000.5) } });
        writeDatabase(secondary + "~appt.isd", DataSetKind::Appointments,
            { { "1", stampOf(45000.5) }, { "3", stampOf(45000.5) }, { "4", stampOf(45000.5) } });
    }

    CliResult runAppointments(const QString& smartDelete)
    {
        return runFolders({ QStringLiteral("--data-sets"), QStringLiteral("appointments"),
            QStringLiteral("--smart-delete=") + smartDelete });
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

    const CliResult history = run({ QStringLiteral("history") });
    EXPECT_EQ(history.exitCode, 0) << describe(history);
    EXPECT_TRUE(history.out.contains(QRegularExpression(QStringLiteral("\n1 +\\S+ \\S+ +1 +0 +2 +synchronised"))))
        << describe(history);
    const CliResult shown = run({ QStringLiteral("show"), QStringLiteral("last") });
    EXPECT_EQ(shown.exitCode, 0) << describe(shown);
    EXPECT_TRUE(shown.out.contains(QRegularExpression(QStringLiteral("Appointments +secondary +overwritten +1 "))))
        << describe(shown);
    EXPECT_TRUE(shown.out.contains(QRegularExpression(QStringLiteral("Appointments +primary +created +3 "))))
        << describe(shown);

    // A dry run says what it would do and changes nothing.
    const auto synchronisedPrimary = test::readRecords(primary + "~appt.isd");
    const CliResult dry = run({ QStringLiteral("undo"), QStringLiteral("1"), QStringLiteral("--dry-run") });
    EXPECT_EQ(dry.exitCode, 0) << describe(dry);
    EXPECT_TRUE(dry.out.contains(QStringLiteral("1 record(s) would be restored, 2 would be removed"))) << describe(dry);
    EXPECT_EQ(test::readRecords(primary + "~appt.isd"), synchronisedPrimary);

    const CliResult undone = run({ QStringLiteral("undo"), QStringLiteral("last") });
    EXPECT_EQ(undone.exitCode, 0) << describe(undone);
    EXPECT_EQ(test::readRecords(primary + "~appt.isd"), primaryBefore);
    EXPECT_EQ(test::readRecords(secondary + "~appt.isd"), secondaryBefore);
    // The records the undo touched left the pair's state: the next run, with
    // Smart Delete, copies them and deletes nothing.
    const CliResult again = runAppointments(QStringLiteral("yes"));
    EXPECT_EQ(again.exitCode, 0) << describe(again);
    EXPECT_EQ(test::readRecords(primary + "~appt.isd").size(), 4u) << describe(again);
}

// A journal written by the first version of the program (each change with
// its side's names and the whole record the run wrote) is taken over as it
// is: its runs are listed and undone as before.
TEST_F(CliUndoTest, AJournalOfTheFirstFormatIsTakenOverAndItsRunsUndone)
{
    writeFolders();
    const auto primaryBefore = test::readRecords(primary + "~appt.isd");
    const auto secondaryBefore = test::readRecords(secondary + "~appt.isd");
    ASSERT_EQ(runAppointments(QStringLiteral("no")).exitCode, 0);

    // The run as that version kept it: what it wrote is what each side holds now.
    const QString journal = stateHome() + "/Corvane/journal.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(journal.toUtf8().constData(), &db), SQLITE_OK);
    const QString firstFormat = QStringLiteral(R"(
        ATTACH '%1' AS p; ATTACH '%2' AS s;
        CREATE TABLE entries (id INTEGER PRIMARY KEY,
            run INTEGER NOT NULL REFERENCES runs(number) ON DELETE CASCADE, data_set INTEGER NOT NULL,
            caption TEXT NOT NULL, secondary INTEGER NOT NULL, identity TEXT NOT NULL, file TEXT NOT NULL,
            pair TEXT NOT NULL, from_backup INTEGER NOT NULL, record_key BLOB NOT NULL, change INTEGER NOT NULL,
            before BLOB, after BLOB);
        INSERT INTO entries(run, data_set, caption, secondary, identity, file, pair, from_backup, record_key,
                change, before, after)
            SELECT run, data_set, caption, secondary, identity, file, pair, from_backup, record_key, change, before,
                CASE WHEN secondary THEN (SELECT data FROM s.records WHERE key = record_key)
                     ELSE (SELECT data FROM p.records WHERE key = record_key) END
            FROM changes JOIN sides ON changes.side = sides.id ORDER BY changes.id;
        DROP TABLE changes; DROP TABLE sides;)")
                                    .arg(primary + "~appt.isd", secondary + "~appt.isd");
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, firstFormat.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK) << error;
    sqlite3_close(db);

    const CliResult shown = run({ QStringLiteral("show"), QStringLiteral("1") });
    EXPECT_TRUE(shown.out.contains(QRegularExpression(QStringLiteral("Appointments +secondary +overwritten +1 "))))
        << describe(shown);
    const CliResult undone = run({ QStringLiteral("undo"), QStringLiteral("1") });
    EXPECT_EQ(undone.exitCode, 0) << describe(undone);
    EXPECT_TRUE(undone.out.contains(QStringLiteral("1 record(s) restored, 2 removed"))) << describe(undone);
    EXPECT_EQ(test::readRecords(primary + "~appt.isd"), primaryBefore);
    EXPECT_EQ(test::readRecords(secondary + "~appt.isd"), secondaryBefore);
}

// A journal from before each overwritten record's state was kept with it,
// and each mark whether its run trusted the pair's history, gains the
// columns and is undone as before.
TEST_F(CliUndoTest, AJournalFromAnOlderVersionIsTakenOverAndItsRunsUndone)
{
    writeFolders();
    const auto primaryBefore = test::readRecords(primary + "~appt.isd");
    const auto secondaryBefore = test::readRecords(secondary + "~appt.isd");
    ASSERT_EQ(runAppointments(QStringLiteral("no")).exitCode, 0);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((stateHome() + "/Corvane/journal.db").toUtf8().constData(), &db), SQLITE_OK);
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db,
                  "ALTER TABLE changes DROP COLUMN state_base; ALTER TABLE changes DROP COLUMN state_digest;"
                  " ALTER TABLE changes DROP COLUMN state_stamp; ALTER TABLE marks DROP COLUMN history_trusted;",
                  nullptr, nullptr, &error),
        SQLITE_OK)
        << error;
    sqlite3_close(db);

    const CliResult undone = run({ QStringLiteral("undo"), QStringLiteral("1") });
    EXPECT_EQ(undone.exitCode, 0) << describe(undone);
    EXPECT_TRUE(undone.out.contains(QStringLiteral("1 record(s) restored, 2 removed"))) << describe(undone);
    EXPECT_EQ(test::readRecords(primary + "~appt.isd"), primaryBefore);
    EXPECT_EQ(test::readRecords(secondary + "~appt.isd"), secondaryBefore);
}

// A run against a folder of backup files changed a copy unpacked from the
// backup; undo unpacks the backup again, puts the records back in it and
// replaces the backup with the result.
TEST_F(CliUndoTest, UndoPutsBackWhatARunChangedInABackupFile)
{
    writeFolders();
    DataSetTable table;
    ASSERT_TRUE(CompressToBackup(table.row(1), secondary, secondary));
    const auto backupBefore = test::readRecords(secondary + "~appt.isd");
    QFile::remove(secondary + "~appt.isd");
    QFile::remove(secondary + "~appt.ism");
    const auto recordsInBackup = [&] {
        const QString unpacked = makeDir(QStringLiteral("unpacked")) + QLatin1Char('/');
        EXPECT_TRUE(BackupArchive::unpack(secondary + "appt.bak", unpacked, { "~appt.isd", "~appt.ism" }));
        const auto records = test::readRecords(unpacked + "~appt.isd");
        QDir(unpacked).removeRecursively();
        return records;
    };
    ASSERT_EQ(runAppointments(QStringLiteral("no")).exitCode, 0);
    ASSERT_NE(recordsInBackup(), backupBefore);

    const CliResult dry = run({ QStringLiteral("--dry-run"), QStringLiteral("undo"), QStringLiteral("last") });
    EXPECT_TRUE(dry.out.contains(QStringLiteral("1 record(s) would be restored, 2 would be removed"))) << describe(dry);
    const CliResult undone = run({ QStringLiteral("undo"), QStringLiteral("last") });
    EXPECT_EQ(undone.exitCode, 0) << describe(undone);
    EXPECT_EQ(recordsInBackup(), backupBefore) << describe(undone);
    EXPECT_EQ(QDir(secondary).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("appt.bak") });
}

TEST_F(CliUndoTest, UndoPutsBackWhatASmartDeleteDeleted)
{
    writeFolders();
    ASSERT_EQ(runAppointments(QStringLiteral("no")).exitCode, 0);
    test::deleteRecords(secondary + "~appt.isd", { "4" });
    const auto primaryBefore = test::readRecords(primary + "~appt.isd");
    const CliResult deleting = runAppointments(QStringLiteral("yes"));
    ASSERT_EQ(deleting.exitCode, 0) << describe(deleting);
    ASSERT_EQ(test::readRecords(primary + "~appt.isd").count("4"), 0u) << describe(deleting);

    const CliResult undone = run({ QStringLiteral("undo"), QStringLiteral("2") });
    EXPECT_EQ(undone.exitCode, 0) << describe(undone);
    EXPECT_EQ(test::readRecords(primary + "~appt.isd"), primaryBefore) << describe(undone);
    // The undo is a run of its own: history numbers it 3.
    EXPECT_TRUE(
        run({ QStringLiteral("history") }).out.contains(QRegularExpression(QStringLiteral("\n3 .*undo of run 2"))));
}

TEST_F(CliUndoTest, ARecordChangedAfterTheRunIsLeftAloneAndListed)
{
    writeFolders();
    ASSERT_EQ(runAppointments(QStringLiteral("no")).exitCode, 0);
    test::putRecord(secondary + "~appt.isd", DataSetKind::Appointments, "1", 45010.5); // edited after the run
    const auto editedRecord = test::readRecords(secondary + "~appt.isd").at("1");

    const CliResult undone = run({ QStringLiteral("undo"), QStringLiteral("last") });
    EXPECT_EQ(undone.exitCode, 0) << describe(undone);
    EXPECT_TRUE(undone.out.contains(
        QRegularExpression(QStringLiteral("CHANGED SINCE, left alone: Appointments +secondary +overwritten +1 "))))
        << describe(undone);
    EXPECT_EQ(test::readRecords(secondary + "~appt.isd").at("1"), editedRecord);
    // The rest of the run was undone.
    EXPECT_EQ(test::readRecords(secondary + "~appt.isd").count("2"), 0u);
    EXPECT_EQ(test::readRecords(primary + "~appt.isd").count("3"), 0u);
}

TEST_F(CliUndoTest, AnUnknownRunIsRefused)
{
    EXPECT_EQ(run({ QStringLiteral("undo"), QStringLiteral("last") }).exitCode, 1);
    EXPECT_EQ(run({ QStringLiteral("show"), QStringLiteral("7") }).exitCode, 1);
    EXPECT_EQ(run({ QStringLiteral("undo") }).exitCode, 2);
    EXPECT_EQ(run({ QStringLiteral("history") }).exitCode, 0);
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
        primaryRecords.push_back({ key, stampOf(45000.5 + (i % 3 == 0 ? 2 : 0)) });
        if (i % 2 == 0)
            secondaryRecords.push_back({ key, stampOf(45000.5 + 1) });
    }
    const QString program = QStringLiteral(CORVANE_BINARY_DIR "/tools/corvane-cli/corvane-cli");
    for (const int killAfterMs : { 40, 120, 250, 500 }) {
        SCOPED_TRACE(killAfterMs);
        for (const QString& folder : { primary, secondary })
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
        killed.start(program,
            { QStringLiteral("run"), QStringLiteral("--primary"), primary, QStringLiteral("--secondary"), secondary,
                QStringLiteral("--data-sets"), QStringLiteral("appointments"), QStringLiteral("--smart-delete=no") });
        ASSERT_TRUE(killed.waitForStarted());
        QThread::msleep(static_cast<unsigned long>(killAfterMs));
        ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
        killed.waitForFinished();

        // The rerun finishes the work; then every run is undone, newest first.
        const CliResult rerun = runAppointments(QStringLiteral("no"));
        ASSERT_EQ(rerun.exitCode, 0) << describe(rerun);
        ASSERT_EQ(test::readRecords(primary + "~appt.isd"), test::readRecords(secondary + "~appt.isd"));
        const QStringList numbers
            = run({ QStringLiteral("history") }).out.split('\n').filter(QRegularExpression(QStringLiteral("^\\d")));
        ASSERT_FALSE(numbers.isEmpty());
        for (auto it = numbers.crbegin(); it != numbers.crend(); ++it) {
            const CliResult undone = run({ QStringLiteral("undo"), it->section(' ', 0, 0) });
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
            records.push_back({ std::to_string(i), stampOf(45000.5) });
        writeDatabase(primary + "~appt.isd", DataSetKind::Appointments, records);
        // The secondary lacks all but one, so that the first run copies and marks the pair.
        writeDatabase(secondary + "~appt.isd", DataSetKind::Appointments, { records.back() });
        ASSERT_EQ(runAppointments(QStringLiteral("no")).exitCode, 0);
        ASSERT_EQ(test::readRecords(secondary + "~appt.isd").size(), 20u);
    }
};

TEST_F(MassDeletionTest, AnUnattendedRunThatWouldDeleteMostOfADataSetStopsUnlessForced)
{
    writeSynchronisedPair();
    for (int i = 1; i <= 15; ++i)
        test::deleteRecords(secondary + "~appt.isd", { std::to_string(i) });
    const CliResult stopped = runAppointments(QStringLiteral("yes"));
    EXPECT_EQ(stopped.exitCode, 1) << describe(stopped);
    EXPECT_TRUE(stopped.err.contains(
        QStringLiteral("This run would delete 15 of the 20 Appointments records in the Primary Folder.")))
        << describe(stopped);
    EXPECT_EQ(test::readRecords(primary + "~appt.isd").size(), 20u);

    const CliResult forced = runFolders({ QStringLiteral("--data-sets"), QStringLiteral("appointments"),
        QStringLiteral("--smart-delete=yes"), QStringLiteral("--force-delete") });
    EXPECT_EQ(forced.exitCode, 0) << describe(forced);
    EXPECT_EQ(test::readRecords(primary + "~appt.isd").size(), 5u);
}

// Refilling an emptied side deletes nothing: no question.
TEST_F(MassDeletionTest, AnEmptiedSideIsRefilledWithoutAQuestionWhenNothingWouldBeDeleted)
{
    writeSynchronisedPair();
    for (int i = 1; i <= 20; ++i)
        test::deleteRecords(primary + "~appt.isd", { std::to_string(i) });
    const auto secondaryBefore = test::readRecords(secondary + "~appt.isd");
    const CliResult refilled = runAppointments(QStringLiteral("no"));
    EXPECT_EQ(refilled.exitCode, 0) << describe(refilled);
    EXPECT_FALSE(refilled.err.contains(QStringLiteral("holds no record"))) << describe(refilled);
    EXPECT_EQ(test::readRecords(secondary + "~appt.isd"), secondaryBefore);
    EXPECT_EQ(test::readRecords(primary + "~appt.isd"), secondaryBefore);
}

// A small data set emptied on one side: too few deletions for the counts
// alone, but the pair's record state says that side held them all.
TEST_F(MassDeletionTest, ASmallSideEmptiedSinceItsRecordStateStopsAnUnattendedRun)
{
    std::vector<test::TestRecord> records;
    for (int i = 1; i <= 5; ++i)
        records.push_back({ std::to_string(i), stampOf(45000.5) });
    writeDatabase(primary + "~appt.isd", DataSetKind::Appointments, records);
    writeDatabase(secondary + "~appt.isd", DataSetKind::Appointments, { records.back() });
    ASSERT_EQ(runAppointments(QStringLiteral("no")).exitCode, 0);
    for (int i = 1; i <= 5; ++i)
        test::deleteRecords(primary + "~appt.isd", { std::to_string(i) });
    const auto secondaryBefore = test::readRecords(secondary + "~appt.isd");
    ASSERT_EQ(secondaryBefore.size(), 5u);

    const CliResult stopped = runAppointments(QStringLiteral("yes"));
    EXPECT_EQ(stopped.exitCode, 1) << describe(stopped);
    EXPECT_TRUE(stopped.err.contains(
        QStringLiteral("This run would delete 5 of the 5 Appointments records in the Secondary Folder.")))
        << describe(stopped);
    EXPECT_TRUE(stopped.err.contains(QStringLiteral("The Appointments data in the Primary Folder holds no record")))
        << describe(stopped);
    EXPECT_EQ(test::readRecords(secondary + "~appt.isd"), secondaryBefore);
}

TEST_F(MassDeletionTest, TenDeletionsOrHalfOrLessGoThroughWithoutAQuestion)
{
    writeSynchronisedPair();
    for (int i = 1; i <= 10; ++i)
        test::deleteRecords(secondary + "~appt.isd", { std::to_string(i) });
    const CliResult result = runAppointments(QStringLiteral("yes"));
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(test::readRecords(primary + "~appt.isd").size(), 10u);
}

// "ftp://user@host/dir/" without a password: the password comes from
// ~/.netrc and shows nowhere, neither on the command line nor in the output.
TEST_F(CliTest, APasswordFromNetrcLogsInAndShowsNowhere)
{
    CORVANE_SKIP_WITHOUT_SERVER_PORTS();
    useOwnHome();
    writeDatabase(primary + "~appt.isd", DataSetKind::Appointments, { { "1", stampOf(45000.5) } });
    const QString served = makeDir(QStringLiteral("ftp-root")) + QLatin1Char('/');
    test::FtpServer::Options options;
    options.root = served;
    options.password = QStringLiteral("netrc-only-secret-4711");
    test::FtpServer server(options);
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    ASSERT_TRUE(serveAppointmentBackup(served));
    QFile netrc(homeDir() + QStringLiteral("/.netrc"));
    ASSERT_TRUE(netrc.open(QIODevice::WriteOnly));
    netrc.write(("machine " + server.host() + " login corvane password " + options.password + "\n").toUtf8());
    netrc.close();
    netrc.setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    const QStringList arguments { QStringLiteral("run"), QStringLiteral("--primary"), primary,
        QStringLiteral("--secondary"), QStringLiteral("ftp://corvane@%1/").arg(server.host()),
        QStringLiteral("--data-sets=appointments"), QStringLiteral("--smart-delete=no") };
    EXPECT_FALSE(arguments.join(' ').contains(options.password)) << "nothing secret on the command line";
    const CliResult result = run(arguments);
    ASSERT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_FALSE((result.out + result.err).contains(options.password)) << describe(result);
    EXPECT_EQ(test::readRecords(primary + "~appt.isd").size(), 2u);
    EXPECT_THAT(server.commandLog().toStdString(), ::testing::HasSubstr("USER corvane"));
}

// Without ~/.netrc, the keyring or a terminal there is no password: the
// login is refused and the run says so, naming the cause.
TEST_F(CliTest, AnAddressWithoutAnyPasswordSaysTheLoginWasRefused)
{
    CORVANE_SKIP_WITHOUT_SERVER_PORTS();
    useOwnHome();
    writeDatabase(primary + "~appt.isd", DataSetKind::Appointments, { { "1", stampOf(45000.5) } });
    const QString served = makeDir(QStringLiteral("ftp-root")) + QLatin1Char('/');
    test::FtpServer::Options options;
    options.root = served;
    test::FtpServer server(options);
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    const CliResult result
        = run({ QStringLiteral("run"), QStringLiteral("--primary"), primary, QStringLiteral("--secondary"),
            QStringLiteral("ftp://corvane@%1/").arg(server.host()), QStringLiteral("--data-sets=appointments") });
    // Access denied, as for a refused database password.
    EXPECT_EQ(result.exitCode, 3) << describe(result);
    EXPECT_TRUE(result.err.contains(
        QStringLiteral("Error opening ftp site.\nThe server %1 refused the login.").arg(server.host())))
        << describe(result);
    EXPECT_TRUE(result.err.contains(QStringLiteral("Appointments left out: the server refused the login")))
        << describe(result);
}

// A password written in the address on the command line is blanked in the
// process list before the program does anything else, whichever form the
// option takes.
TEST_F(CliTest, APasswordOnTheCommandLineLeavesTheProcessList)
{
    CORVANE_SKIP_WITHOUT_SERVER_PORTS();
    useOwnHome();
    writeDatabase(primary + "~appt.isd", DataSetKind::Appointments, { { "1", stampOf(45000.5) } });
    test::FtpServer::Options options;
    options.root = makeDir(QStringLiteral("ftp-root"));
    options.password = QStringLiteral("argv-secret-4711");
    options.silentAfterLogin = true; // keeps the program running after its login
    test::FtpServer server(options);
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();

    const QStringList forms[] = {
        { QStringLiteral("--secondary"), server.address() },
        { QStringLiteral("--secondary=") + server.address() },
    };
    for (const QStringList& form : forms) {
        SCOPED_TRACE(form.join(' ').toStdString());
        const qsizetype loginsBefore = server.commandLog().count(QStringLiteral("PASS"));
        QProcess process;
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(QStringLiteral(CORVANE_BINARY_DIR "/tools/corvane-cli/corvane-cli"),
            QStringList { QStringLiteral("run"), QStringLiteral("--primary"), primary } + form
                + QStringList { QStringLiteral("--data-sets=appointments") });
        ASSERT_TRUE(process.waitForStarted());
        // Once the server has seen the login, the program has long read its arguments.
        const auto loggedIn = [&] { return server.commandLog().count(QStringLiteral("PASS")) > loginsBefore; };
        for (int i = 0; i < 200 && !loggedIn(); ++i)
            process.waitForFinished(50);
        ASSERT_TRUE(loggedIn()) << server.commandLog().toStdString();
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(process.processId()));
        ASSERT_TRUE(commandLine.open(QIODevice::ReadOnly));
        const QByteArray shown = commandLine.readAll();
        EXPECT_FALSE(shown.contains(options.password.toUtf8())) << shown.toStdString();
        EXPECT_TRUE(shown.contains(server.host().toUtf8())) << "the rest of the address stays readable";
        process.kill();
        process.waitForFinished();
    }
}

} // namespace
} // namespace corvane
