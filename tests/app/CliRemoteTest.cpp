// corvane-cli against real servers, where the person reads what it says: a
// backup the server will not send, and an SSH server that wants a password
// typed on a terminal.
#include "WizardFixture.h"

#include "secondary/BackupSecondary.h"
#include "support/FtpServer.h"
#include "support/ServerPorts.h"
#include "support/SshServer.h"
#include "support/VsftpdServer.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

namespace corvane {
namespace {

using test::stampOf;
using test::writeDatabase;

const QString Program = QStringLiteral(CORVANE_BINARY_DIR "/tools/corvane-cli/corvane-cli");

class CliRemoteTest : public test::WizardFixture {
protected:
    void SetUp() override
    {
        WizardFixture::SetUp();
        CORVANE_SKIP_WITHOUT_SERVER_PORTS();
        useOwnHome();
        qunsetenv("SSH_AUTH_SOCK");
        served = makeDir(QStringLiteral("server")) + QLatin1Char('/');
        backups = makeDir(QStringLiteral("server/backups")) + QLatin1Char('/');
        writeDatabase(primary + "~appt.isd", DataSetKind::Appointments, { { "1", stampOf(45000.5) } });
    }

    // appt.bak holding appointment 2.
    QByteArray serveAppointmentBackup()
    {
        DataSetTable table;
        const QString staging = makeDir(QStringLiteral("staging")) + QLatin1Char('/');
        writeDatabase(staging + "~appt.isd", DataSetKind::Appointments, { { "2", stampOf(45000.5) } });
        EXPECT_TRUE(CompressToBackup(table.row(1), staging, backups));
        return backupOnServer();
    }

    QByteArray backupOnServer() const
    {
        QFile file(backups + QStringLiteral("appt.bak"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QStringList runArguments(const QString& secondaryAddress) const
    {
        return { QStringLiteral("run"), QStringLiteral("--primary"), primary, QStringLiteral("--secondary"),
            secondaryAddress, QStringLiteral("--data-sets=appointments"), QStringLiteral("--smart-delete=no") };
    }

    QString served;
    QString backups;
};

// --- a backup the server will not send ------------------------------------

struct UnreadableCase {
    const char* server;
    QString refusal;
};

class CliUnreadableBackupTest : public CliRemoteTest, public ::testing::WithParamInterface<UnreadableCase> { };

TEST_P(CliUnreadableBackupTest, NothingIsOfferedNothingReplacedAndTheRunExitsWithOne)
{
    const QByteArray backup = serveAppointmentBackup();
    std::unique_ptr<test::VsftpdServer> vsftpd;
    std::unique_ptr<test::FtpServer> pyftpd;
    QString address;
    if (QLatin1String(GetParam().server) == QLatin1String("vsftpd")) {
        if (const QString reason = test::VsftpdServer::unavailableReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        ASSERT_EQ(chmod(QFile::encodeName(served).constData(), 0755), 0);
        ASSERT_TRUE(test::VsftpdServer::letServerWrite(backups));
        ASSERT_EQ(chmod(QFile::encodeName(backups + QStringLiteral("appt.bak")).constData(), 0600), 0);
        vsftpd = std::make_unique<test::VsftpdServer>(served, false);
        ASSERT_TRUE(vsftpd->start()) << vsftpd->errorString().toStdString();
        address = vsftpd->address(QStringLiteral("backups"));
    } else {
        test::FtpServer::Options options;
        options.root = served;
        options.noReadIn = QStringLiteral("backups");
        pyftpd = std::make_unique<test::FtpServer>(options);
        ASSERT_TRUE(pyftpd->start()) << pyftpd->errorString().toStdString();
        address = pyftpd->address(QStringLiteral("backups"));
    }

    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(Program, runArguments(address));
    ASSERT_TRUE(process.waitForFinished(120'000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("The server holds appt.bak but will not send it, so it was left as it is.\n"
                                            "The server will not send appt.bak: ")
        + GetParam().refusal))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Appointments left out"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("We cannot seem to locate"))) << "no offer to upload over it";
    EXPECT_EQ(backupOnServer(), backup);
    EXPECT_EQ(test::readRecords(primary + "~appt.isd").size(), 1u) << "the primary is untouched";
}

INSTANTIATE_TEST_SUITE_P(Servers, CliUnreadableBackupTest,
    ::testing::Values(UnreadableCase { "vsftpd", QStringLiteral("550 Failed to open file.") },
        UnreadableCase { "pyftpdlib", QStringLiteral("550 Not enough privileges.") }),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) { return std::string(info.param.server); });

// --- an SSH password typed on a terminal ----------------------------------

// corvane-cli on a pseudo-terminal: what it writes, and whether the
// terminal echoed when the prompt appeared.
struct TerminalRun {
    QByteArray screen;
    bool echoAtPrompt = true;
    int exitCode = -1;
};

TerminalRun runOnTerminal(const QStringList& arguments, const QByteArray& prompt, const QByteArray& typed)
{
    TerminalRun run;
    std::vector<QByteArray> words { QFile::encodeName(Program) };
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (child < 0)
        return run;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool answered = false;
    while (std::chrono::steady_clock::now() < until) {
        pollfd waiting { master, POLLIN, 0 };
        if (poll(&waiting, 1, 200) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0)
            break; // the program ended: its terminal is gone
        run.screen.append(buffer, got);
        if (!answered && run.screen.contains(prompt)) {
            termios state {};
            tcgetattr(master, &state);
            run.echoAtPrompt = (state.c_lflag & ECHO) != 0;
            const QByteArray line = typed + '\n';
            answered = write(master, line.constData(), static_cast<std::size_t>(line.size())) == line.size();
        }
    }
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    close(master);
    return run;
}

TEST_F(CliRemoteTest, AnSshServerThatRefusesTheKeysGetsAPasswordTypedWithoutEcho)
{
    const QByteArray password = "typed-on-a-Terminal-4711";
    test::SshServer ssh(served);
    if (!ssh.acceptPassword(QString::fromLatin1(password)))
        GTEST_SKIP() << ssh.errorString().toStdString();
    ASSERT_TRUE(ssh.start()) << ssh.errorString().toStdString();
    ASSERT_TRUE(ssh.installClientFiles(homeDir(), true, /*withUserKey=*/false));
    serveAppointmentBackup();

    const QString address = ssh.address(QStringLiteral("backups"));
    const TerminalRun run = runOnTerminal(runArguments(address), "Password: ", password);
    const std::string screen = run.screen.toStdString();
    EXPECT_TRUE(run.screen.contains(
        "Password Required: The SSH server refused your keys and asks for a password - " + address.toUtf8()))
        << screen;
    EXPECT_FALSE(run.echoAtPrompt) << "echo was still on when the prompt showed";
    EXPECT_FALSE(run.screen.contains(password)) << screen;
    EXPECT_EQ(run.exitCode, 0) << screen;
    EXPECT_EQ(test::readRecords(primary + "~appt.isd").size(), 2u) << "the backup's appointment arrived";
}

} // namespace
} // namespace corvane
