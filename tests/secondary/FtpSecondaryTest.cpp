// The FTP secondary routines against a real FTP server on a loopback address,
// with the real settings store and backup packing.

#include "secondary/FtpSecondary.h"

#include "secondary/BackupArchive.h"
#include "secondary/BackupSecondary.h"
#include "settings/IniSettingsStore.h"

#include "BackupTestFiles.h"
#include "support/FtpServer.h"
#include "support/IsolatedTest.h"
#include "support/ScriptedUserInterface.h"
#include "support/ServerPorts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace corvane::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const QString MissingAppointmentsQuestion = QStringLiteral("Although a successful FTP connection was established\n"
                                                           "We cannot seem to locate the file ... appt.bak\n"
                                                           "\n"
                                                           "Would you like us to upload your current data?");
const QString OpenError = QStringLiteral("Error opening ftp site.");

// --- transfers ----------------------------------------------------------------

class FtpSecondaryTest : public IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        CORVANE_SKIP_WITHOUT_SERVER_PORTS();
        serverRoot = makeDir(QStringLiteral("server"));
        makeDir(QStringLiteral("server/backup")); // the FTP directory of the backups
        primary = makeDir(QStringLiteral("primary")) + QLatin1Char('/');
        temp = makeDir(QStringLiteral("temp")) + QLatin1Char('/');
        scratch = makeDir(QStringLiteral("scratch")) + QLatin1Char('/');
        settings = std::make_unique<IniSettingsStore>(configHome());
    }

    FtpServer& startServer(FtpServer::Options options = {})
    {
        options.root = serverRoot;
        server = std::make_unique<FtpServer>(options);
        const bool started = server->start();
        EXPECT_TRUE(started) << server->errorString().toStdString();
        return *server;
    }

    SecondaryContext context(const QString& address) { return { primary, address, temp, ui, *settings }; }
    SecondaryContext context() { return context(server->address(QStringLiteral("backup"))); }
    const DataSetRow& appointments() const { return table.row(1); }
    QString remote(const QString& name) const { return serverRoot + QStringLiteral("/backup/") + name; }

    void useProxy(const QString& use, const QString& host, const QString& port)
    {
        settings->write(QStringLiteral("Corvane"), QStringLiteral("Settings"), QStringLiteral("Proxy Use"), use);
        settings->write(QStringLiteral("Corvane"), QStringLiteral("Settings"), QStringLiteral("ProxyServer"), host);
        settings->write(QStringLiteral("Corvane"), QStringLiteral("Settings"), QStringLiteral("ProxyPort"), port);
    }

    // A real backup of the appointments holding these database bytes.
    QByteArray makeBackupBytes(const QByteArray& database)
    {
        QDir(scratch).removeRecursively();
        QDir().mkpath(scratch);
        writeBytes(scratch + appointments().PrimaryFile, database);
        writeBytes(scratch + companionFileName(appointments().PrimaryFile), "companion");
        const QString packed = makeDir(QStringLiteral("packed")) + QLatin1Char('/');
        EXPECT_TRUE(CompressToBackup(appointments(), scratch, packed));
        return readBytes(packed + appointments().BackupFile);
    }

    // The database file a backup holds; empty when it holds none.
    QByteArray databaseIn(const QString& backupFile)
    {
        const QString out = makeDir(QStringLiteral("inspect"));
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        const QString name = appointments().PrimaryFile;
        if (!BackupArchive::unpack(backupFile, out, { name, companionFileName(name) }))
            return {};
        return readBytes(out + QLatin1Char('/') + name);
    }

    QString serverRoot, primary, temp, scratch;
    std::unique_ptr<IniSettingsStore> settings;
    ScriptedUserInterface ui;
    DataSetTable table;
    std::unique_ptr<FtpServer> server;
};

TEST_F(FtpSecondaryTest, DownloadBringsBackupIntoTempPathWithProgress)
{
    startServer();
    const QByteArray backup = noiseBytes(5000, 7);
    writeBytes(remote(QStringLiteral("appt.bak")), backup);

    EXPECT_TRUE(DownloadSecondary(context(), appointments()));
    EXPECT_EQ(readBytes(temp + QStringLiteral("appt.bak")), backup);
    EXPECT_EQ(folderEntries(temp), QStringList { QStringLiteral("appt.bak") });
    // the host being connected to, each block as it arrives, up to the
    // whole file, then the blank
    const auto& progress = ui.progress();
    ASSERT_GE(progress.size(), 3u);
    EXPECT_TRUE(progress[0].caption.startsWith(QStringLiteral("Connecting to "))) << progress[0].caption.toStdString();
    EXPECT_EQ(progress[1].total, 5000);
    EXPECT_EQ(progress[progress.size() - 2].count, 5000);
    EXPECT_EQ(progress[progress.size() - 2].caption, QStringLiteral("Downloading appt.bak 5000 bytes"));
    EXPECT_EQ(progress.back().count, 0);
    EXPECT_EQ(progress.back().total, 0);
    EXPECT_EQ(progress.back().caption, QString());
    EXPECT_GE(ui.processEventsCalls(), static_cast<int>(progress.size()))
        << "the window stays responsive during the transfer";
}

TEST_F(FtpSecondaryTest, ServerThatCannotBeOpenedIsReported)
{
    startServer();
    const QString wrongPassword = QStringLiteral("ftp://corvane:wrong@%1/backup/").arg(server->host());
    const QString unused = FtpServer::unusedLoopbackAddress();
    const QString nobodyThere = QStringLiteral("ftp://corvane:x@%1/backup/").arg(unused);
    const QString noSuchHost = QStringLiteral("ftp://corvane:x@no-such-host.invalid/backup/");
    // the fixed message, then the cause in plain words
    const std::pair<QString, QString> cases[] = {
        { wrongPassword, OpenError + QStringLiteral("\nThe server %1 refused the login.").arg(server->host()) },
        { nobodyThere, OpenError + QStringLiteral("\nThe connection to %1 port 21 was refused.").arg(unused) },
        { noSuchHost, OpenError + QStringLiteral("\nThe host no-such-host.invalid was not found.") },
    };
    for (const auto& [address, message] : cases) {
        SCOPED_TRACE(address.toStdString());
        ui.expectMessage(message);
        EXPECT_FALSE(DownloadSecondary(context(address), appointments()));
        ui.verifyScriptDone();
    }
    EXPECT_TRUE(folderEntries(temp).isEmpty());
}

TEST_F(FtpSecondaryTest, MissingOrEmptyBackupAndNoLeavesServerAlone)
{
    startServer();
    writeBytes(primary + appointments().PrimaryFile, "primary data");
    for (const bool empty : { false, true }) {
        SCOPED_TRACE(empty ? "empty backup" : "no backup");
        if (empty)
            writeBytes(remote(QStringLiteral("appt.bak")), QByteArray());
        ui.expectQuestion(Question::UploadOffer, MissingAppointmentsQuestion, UserInterface::Answer::No);
        EXPECT_FALSE(DownloadSecondary(context(), appointments()));
        ui.verifyScriptDone();
        EXPECT_TRUE(folderEntries(temp).isEmpty());
    }
    EXPECT_EQ(folderEntries(serverRoot + QStringLiteral("/backup")), QStringList { QStringLiteral("appt.bak") });
    EXPECT_EQ(readBytes(remote(QStringLiteral("appt.bak"))), QByteArray());
    EXPECT_THAT(server->commandLog().toStdString(), Not(HasSubstr("STOR")));
}

TEST_F(FtpSecondaryTest, MissingBackupAndYesUploadsPackedPrimary)
{
    startServer();
    const QByteArray database = noiseBytes(3000, 11);
    writeBytes(primary + appointments().PrimaryFile, database);
    writeBytes(primary + companionFileName(appointments().PrimaryFile), "companion");

    ui.expectQuestion(Question::UploadOffer, MissingAppointmentsQuestion, UserInterface::Answer::Yes);
    EXPECT_TRUE(DownloadSecondary(context(), appointments()));
    // the server and TempPath now hold the same backup of the primary data
    EXPECT_EQ(databaseIn(remote(QStringLiteral("appt.bak"))), database);
    EXPECT_EQ(readBytes(temp + QStringLiteral("appt.bak")), readBytes(remote(QStringLiteral("appt.bak"))));
    EXPECT_EQ(readBytes(primary + appointments().PrimaryFile), database) << "the primary is only read";
}

TEST_F(FtpSecondaryTest, YesWithEmptyPrimaryFolderUploadsNothing)
{
    startServer();
    ui.expectQuestion(Question::UploadOffer, MissingAppointmentsQuestion, UserInterface::Answer::Yes);
    EXPECT_FALSE(DownloadSecondary(context(), appointments()));
    EXPECT_TRUE(folderEntries(serverRoot + QStringLiteral("/backup")).isEmpty());
}

TEST_F(FtpSecondaryTest, BrokenOffDownloadNeverOffersToOverwriteBackup)
{
    FtpServer::Options options;
    options.dropAfter = 4000;
    startServer(options);
    const QByteArray backup = noiseBytes(100000, 3);
    writeBytes(remote(QStringLiteral("appt.bak")), backup);
    writeBytes(primary + appointments().PrimaryFile, "primary data");

    ui.expectMessage(OpenError + QStringLiteral("\nThe connection broke off during the transfer."));
    EXPECT_FALSE(DownloadSecondary(context(), appointments()));
    EXPECT_EQ(readBytes(remote(QStringLiteral("appt.bak"))), backup);
    EXPECT_TRUE(folderEntries(temp).isEmpty()) << "no partial copy in TempPath";
}

TEST_F(FtpSecondaryTest, UploadReplacesBackupSilently)
{
    startServer();
    writeBytes(remote(QStringLiteral("appt.bak")), "the old backup");
    const QByteArray packed = makeBackupBytes(noiseBytes(2500, 5));
    writeBytes(temp + QStringLiteral("appt.bak"), packed);

    EXPECT_TRUE(UploadSecondary(context(), appointments()));
    EXPECT_EQ(readBytes(remote(QStringLiteral("appt.bak"))), packed);
    ASSERT_GE(ui.progress().size(), 2u);
    EXPECT_TRUE(ui.progress().front().caption.startsWith(QStringLiteral("Connecting to ")));
    // a backup this small is read and reported in one block
    EXPECT_EQ(ui.progress()[1].caption, QStringLiteral("Uploading appt.bak %1 bytes").arg(packed.size()));
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_F(FtpSecondaryTest, UploadFailuresShowNothing)
{
    startServer();
    writeBytes(remote(QStringLiteral("appt.bak")), "the old backup");
    // nothing in TempPath to send
    EXPECT_FALSE(UploadSecondary(context(), appointments()));
    // a server that cannot be reached
    writeBytes(temp + QStringLiteral("appt.bak"), "new backup");
    const QString nobodyThere = QStringLiteral("ftp://corvane:x@%1/backup/").arg(FtpServer::unusedLoopbackAddress());
    EXPECT_FALSE(UploadSecondary(context(nobodyThere), appointments()));
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_EQ(readBytes(remote(QStringLiteral("appt.bak"))), "the old backup");
}

// An upload the server refuses says why in the server's own words, and
// leaves the backup there as it was.
TEST_F(FtpSecondaryTest, ARefusedUploadNamesTheServersReply)
{
    FtpServer::Options options;
    options.noWriteIn = QStringLiteral("backup");
    startServer(options);
    writeBytes(remote(QStringLiteral("appt.bak")), "the old backup");
    writeBytes(temp + QStringLiteral("appt.bak"), makeBackupBytes(noiseBytes(2500, 5)));
    QString problem;
    SecondaryContext refused = context();
    refused.writeBackProblem = &problem;

    EXPECT_FALSE(UploadSecondary(refused, appointments()));
    EXPECT_EQ(problem, QStringLiteral("The server answered \"550 Not enough privileges.\"."));
    EXPECT_EQ(readBytes(remote(QStringLiteral("appt.bak"))), "the old backup");
}

TEST_F(FtpSecondaryTest, ProxyIsUsedOnlyWhenSwitchedOn)
{
    FtpServer::Options options;
    options.withProxy = true; // the server takes connections only from its proxy
    startServer(options);
    const QByteArray backup = noiseBytes(2000, 9);
    writeBytes(remote(QStringLiteral("appt.bak")), backup);

    useProxy(QStringLiteral("0"), server->host(), QString::number(server->proxyPort()));
    ui.expectMessage(
        OpenError + QStringLiteral("\nThe server turned the connection away for now (too many connections?)."));
    EXPECT_FALSE(DownloadSecondary(context(), appointments()));
    ui.verifyScriptDone();

    useProxy(QStringLiteral("1"), server->host(), QString::number(server->proxyPort()));
    EXPECT_TRUE(DownloadSecondary(context(), appointments()));
    EXPECT_EQ(readBytes(temp + QStringLiteral("appt.bak")), backup);
    EXPECT_TRUE(UploadSecondary(context(), appointments()));
    EXPECT_THAT(server->proxyLog().toStdString(), HasSubstr(server->host().toStdString() + ":21"));
}

TEST_F(FtpSecondaryTest, BackupSecondaryRoundTripOverFtp)
{
    startServer();
    const QByteArray database = noiseBytes(4000, 21);
    writeBytes(remote(QStringLiteral("appt.bak")), makeBackupBytes(database));
    DataSetRow row = appointments();
    const SecondaryContext ctx = context();
    const FtpTransfers ftp { [&ctx](const DataSetRow& r) { return DownloadSecondary(ctx, r); },
        [&ctx](const DataSetRow& r) { return UploadSecondary(ctx, r); } };

    ASSERT_EQ(PrepareBackupSecondary(ctx, row, ftp), PrepareOutcome::Ready);
    EXPECT_TRUE(row.SecondaryIsTemp);
    EXPECT_EQ(readBytes(temp + row.PrimaryFile), database);

    const QByteArray changed = noiseBytes(4100, 22);
    writeBytes(temp + row.PrimaryFile, changed); // what a sync would have done
    EXPECT_TRUE(WriteBackSecondary(ctx, row, ftp));
    EXPECT_EQ(databaseIn(remote(QStringLiteral("appt.bak"))), changed);
}

// A store-only account (no rename, no delete) writes the backup in place
// after storing a whole, checked copy beside it. A write in place that
// broke off left the backup cut short: the next run takes the whole copy,
// says so, and its write-back makes the backup whole again.
TEST_F(FtpSecondaryTest, ABackupCutShortBesideAWholeCopyIsTakenFromTheCopyAndMadeWholeAgain)
{
    FtpServer::Options options;
    options.storeOnly = true;
    startServer(options);
    const QByteArray database = noiseBytes(60000, 31);
    const QByteArray whole = makeBackupBytes(database);
    writeBytes(remote(QStringLiteral("appt.bak")), whole.left(whole.size() / 2));
    writeBytes(remote(QStringLiteral("appt.bak.corvane-upload")), whole);
    DataSetRow row = appointments();
    const SecondaryContext ctx = context();
    const FtpTransfers ftp { [&ctx](const DataSetRow& r) { return DownloadSecondary(ctx, r); },
        [&ctx](const DataSetRow& r) { return UploadSecondary(ctx, r); },
        [&ctx](const DataSetRow& r) { return DownloadWholeCopy(ctx, r); } };

    ui.expectMessage(QStringLiteral("The backup appt.bak on the server is damaged (cut short by a write that broke "
                                    "off); the whole copy beside it, appt.bak.corvane-upload, is used instead, and "
                                    "this synchronization writes appt.bak whole again."));
    ASSERT_EQ(PrepareBackupSecondary(ctx, row, ftp), PrepareOutcome::Ready);
    EXPECT_EQ(readBytes(temp + row.PrimaryFile), database);

    const QByteArray changed = noiseBytes(61000, 32);
    writeBytes(temp + row.PrimaryFile, changed); // what a sync would have done
    ui.expectMessageStarting(QStringLiteral("The FTP server does not allow a safe replace"));
    EXPECT_TRUE(WriteBackSecondary(ctx, row, ftp));
    EXPECT_EQ(databaseIn(remote(QStringLiteral("appt.bak"))), changed);
    ui.verifyScriptDone();
}

} // namespace
} // namespace corvane::test

// --- servers that stop answering, refuse for now, or are cancelled ----------

namespace corvane::test {
namespace {

// A server that takes the login and then never answers costs one bounded
// wait, is reported as an error with its cause, and never leads to the offer
// to upload the primary data over the backup it may hold.
TEST_F(FtpSecondaryTest, ServerSilentAfterLoginIsAnErrorNotAMissingBackup)
{
    FtpServer::Options options;
    options.silentAfterLogin = true;
    startServer(options);
    writeBytes(remote(QStringLiteral("appt.bak")), "a backup that exists");
    writeBytes(primary + appointments().PrimaryFile, "primary data");

    ui.expectMessage(OpenError
        + QStringLiteral("\nThe server %1 did not answer within 20 s (connected, but no reply came).")
              .arg(server->host()));
    EXPECT_FALSE(DownloadSecondary(context(), appointments()));
    ui.verifyScriptDone();
    EXPECT_TRUE(ui.questions().isEmpty()) << "no upload offer";
    EXPECT_EQ(readBytes(remote(QStringLiteral("appt.bak"))), "a backup that exists");
    EXPECT_TRUE(folderEntries(temp).isEmpty());
}

// A server that allows one connection per client is logged in to once a
// run: the run's downloads and uploads share its connection. Every run of
// eight succeeds.
TEST_F(FtpSecondaryTest, ServerAllowingOneConnectionServesEveryRunOnOneLogin)
{
    FtpServer::Options options;
    options.maxPerIp = 1;
    startServer(options);
    const QByteArray backup = noiseBytes(3000, 17);
    writeBytes(remote(QStringLiteral("appt.bak")), backup);
    writeBytes(remote(QStringLiteral("todo.bak")), backup);
    const DataSetRow& todo = table.row(2);
    for (int run = 1; run <= 8; ++run) {
        SCOPED_TRACE(run);
        const int loginsBefore = server->loginCount();
        FtpConnection connection;
        SecondaryContext ctx = context();
        ctx.connection = &connection;
        EXPECT_TRUE(DownloadSecondary(ctx, appointments()));
        EXPECT_TRUE(DownloadSecondary(ctx, todo));
        EXPECT_EQ(readBytes(temp + QStringLiteral("appt.bak")), backup);
        EXPECT_TRUE(UploadSecondary(ctx, appointments()));
        EXPECT_TRUE(UploadSecondary(ctx, todo));
        EXPECT_TRUE(connection.isOpen());
        connection.close();
        EXPECT_EQ(server->loginCount() - loginsBefore, 1);
    }
    EXPECT_EQ(readBytes(remote(QStringLiteral("appt.bak"))), backup);
    EXPECT_TRUE(ui.messages().isEmpty());
}

// Without a run's connection each step connects on its own; the server's
// "421" for a connection it still counts as open is tried again.
TEST_F(FtpSecondaryTest, StepsWithoutARunConnectionEachLogInAndSucceed)
{
    FtpServer::Options options;
    options.maxPerIp = 1;
    startServer(options);
    const QByteArray backup = noiseBytes(3000, 18);
    writeBytes(remote(QStringLiteral("appt.bak")), backup);
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        EXPECT_TRUE(DownloadSecondary(context(), appointments()));
        EXPECT_TRUE(UploadSecondary(context(), appointments()));
    }
    EXPECT_EQ(server->loginCount(), 6);
    EXPECT_TRUE(ui.messages().isEmpty());
}

// A connection the server dropped while the person looked at the results is
// opened again for the next step, without a word to the person.
TEST_F(FtpSecondaryTest, AConnectionDroppedWhileIdleIsOpenedAgain)
{
    FtpServer::Options options;
    options.idleTimeout = 1;
    options.maxPerIp = 1;
    startServer(options);
    writeBytes(remote(QStringLiteral("appt.bak")), noiseBytes(3000, 19));
    FtpConnection connection;
    SecondaryContext ctx = context();
    ctx.connection = &connection;
    ASSERT_TRUE(DownloadSecondary(ctx, appointments()));
    QThread::msleep(2500); // the server drops the idle connection
    writeBytes(temp + QStringLiteral("appt.bak"), "synchronised");
    EXPECT_TRUE(UploadSecondary(ctx, appointments()));
    EXPECT_EQ(readBytes(remote(QStringLiteral("appt.bak"))), "synchronised");
    EXPECT_EQ(server->loginCount(), 2);
    EXPECT_TRUE(ui.messages().isEmpty());
}

// A run's connection serves one location: another address opens its own.
TEST_F(FtpSecondaryTest, ARunConnectionFollowsTheLocation)
{
    startServer();
    makeDir(QStringLiteral("server/other"));
    writeBytes(remote(QStringLiteral("appt.bak")), "first");
    writeBytes(serverRoot + QStringLiteral("/other/appt.bak"), "second");
    FtpConnection connection;
    SecondaryContext ctx = context();
    ctx.connection = &connection;
    ASSERT_TRUE(DownloadSecondary(ctx, appointments()));
    EXPECT_EQ(readBytes(temp + QStringLiteral("appt.bak")), "first");
    ctx.secondaryPath = server->address(QStringLiteral("other"));
    ASSERT_TRUE(DownloadSecondary(ctx, appointments()));
    EXPECT_EQ(readBytes(temp + QStringLiteral("appt.bak")), "second");
    EXPECT_EQ(server->loginCount(), 2);
}

// The seconds the strip counted, in the order it showed them; the captions
// before and after the count, if asked for.
std::vector<int> countedSeconds(const std::vector<ScriptedUserInterface::ProgressCall>& progress,
    QStringList* before = nullptr, QStringList* after = nullptr)
{
    const QRegularExpression count(QStringLiteral("^Waiting for the server \\.\\.\\. (\\d+) s \\(Escape cancels\\)$"));
    std::vector<int> seconds;
    for (const auto& call : progress) {
        if (const QRegularExpressionMatch match = count.match(call.caption); match.hasMatch())
            seconds.push_back(match.captured(1).toInt());
        else if (seconds.empty() && before)
            *before << call.caption;
        else if (!seconds.empty() && after)
            *after << call.caption;
    }
    return seconds;
}

// Counts that only rise, each shown once, from 1 s on (how many seconds
// pass between two of them is the machine's business).
void expectRisingCounts(const std::vector<int>& seconds, int atLeast)
{
    ASSERT_GE(seconds.size(), static_cast<std::size_t>(atLeast));
    EXPECT_GE(seconds.front(), 1);
    for (std::size_t i = 1; i < seconds.size(); ++i)
        EXPECT_GT(seconds[i], seconds[i - 1]);
}

// A server that takes the connection and says nothing: the strip says
// where it connects, then counts the wait; Cancel ends the step without a
// word and leaves the strip blank.
TEST_F(FtpSecondaryTest, TheStripCountsAWaitForAServerThatSaysNothingAndCancelClearsIt)
{
    FtpServer::Options options;
    options.silent = true;
    startServer(options);
    ui.cancelAfterProcessEvents(70); // some 3.5 s of waiting

    EXPECT_FALSE(DownloadSecondary(context(), appointments()));
    QStringList before;
    QStringList after;
    expectRisingCounts(countedSeconds(ui.progress(), &before, &after), 2);
    EXPECT_EQ(before, QStringList { QStringLiteral("Connecting to %1 ... (Escape cancels)").arg(server->host()) });
    EXPECT_EQ(after, QStringList { QString() }) << "nothing after the count but the blank";
    EXPECT_EQ(ui.progress().back().count, 0);
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_TRUE(ui.questions().isEmpty());
}

// Bytes that arrive are no wait: the count starts once a download stops
// moving, after its progress, and the strip is blank when it is cancelled.
TEST_F(FtpSecondaryTest, TheStripCountsOnlyOnceATransferStopsMoving)
{
    FtpServer::Options options;
    options.stallAfter = 3000;
    startServer(options);
    writeBytes(remote(QStringLiteral("appt.bak")), noiseBytes(50000, 8));
    ui.cancelAfterProcessEvents(70);

    EXPECT_FALSE(DownloadSecondary(context(), appointments()));
    QStringList before;
    QStringList after;
    expectRisingCounts(countedSeconds(ui.progress(), &before, &after), 2);
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(before.back(), QStringLiteral("Downloading appt.bak 3000 bytes"));
    EXPECT_EQ(after, QStringList { QString() });
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_TRUE(folderEntries(temp).isEmpty());
}

// Cancel during a stalled download ends it at once: no partial copy, no
// error message, no upload offer.
TEST_F(FtpSecondaryTest, CancelEndsAStalledDownloadCleanly)
{
    FtpServer::Options options;
    options.stallAfter = 2000;
    startServer(options);
    writeBytes(remote(QStringLiteral("appt.bak")), noiseBytes(50000, 5));
    ui.cancelAfterProcessEvents(20);

    EXPECT_FALSE(DownloadSecondary(context(), appointments()));
    EXPECT_GE(ui.processEventsCalls(), 20);
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_TRUE(ui.questions().isEmpty());
    EXPECT_TRUE(folderEntries(temp).isEmpty()) << "no partial copy in TempPath";
}

// Cancel during an upload leaves the old backup and no temporary file.
TEST_F(FtpSecondaryTest, CancelledUploadLeavesTheOldBackup)
{
    FtpServer::Options options;
    options.stallAfter = 2000;
    startServer(options);
    writeBytes(remote(QStringLiteral("appt.bak")), "the old backup");
    writeBytes(temp + QStringLiteral("appt.bak"), noiseBytes(50000, 6));
    ui.cancelAfterProcessEvents(20);

    EXPECT_FALSE(UploadSecondary(context(), appointments()));
    EXPECT_EQ(readBytes(remote(QStringLiteral("appt.bak"))), "the old backup");
    EXPECT_EQ(folderEntries(serverRoot + QStringLiteral("/backup")), QStringList { QStringLiteral("appt.bak") });
}

} // namespace
} // namespace corvane::test
