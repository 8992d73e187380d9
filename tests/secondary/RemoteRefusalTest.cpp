// What a run does when the server refuses it: an SSH server that refuses the
// user's keys gets a password from the person (once a run, like an FTP
// login), and a refusal that concerns the server (host key, certificate,
// login) is told once a run, not once per data set.
#include "secondary/FtpSecondary.h"
#include "settings/IniSettingsStore.h"

#include "support/FtpServer.h"
#include "support/IsolatedTest.h"
#include "support/ScriptedUserInterface.h"
#include "support/ServerPorts.h"
#include "support/SshServer.h"

#include <QFile>

#include <gtest/gtest.h>

namespace corvane::test {
namespace {

class RemoteRefusalTest : public IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        CORVANE_SKIP_WITHOUT_SERVER_PORTS();
        useOwnHome();
        qunsetenv("SSH_AUTH_SOCK");
        serverRoot = makeDir(QStringLiteral("server"));
        backups = makeDir(QStringLiteral("server/backups")) + QLatin1Char('/');
        temp = makeDir(QStringLiteral("temp")) + QLatin1Char('/');
        table.BuildDataSetTable();
        for (const char* name : { "appt.bak", "todo.bak", "phone.bak" }) {
            QFile file(backups + QLatin1String(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("backup ") + name);
        }
    }

    // Next's downloads of all three data sets on one run connection.
    int downloadAll(const QString& address, ScriptedUserInterface& ui, const QString& trusted = {})
    {
        IniSettingsStore settings(configHome());
        FtpConnection connection;
        const SecondaryContext ctx { makeDir(QStringLiteral("primary")) + QLatin1Char('/'), address, temp, ui, settings,
            trusted, &connection };
        int fetched = 0;
        for (int row = 1; row <= DataSetTable::RowCount; ++row)
            fetched += DownloadSecondary(ctx, table.row(row)) ? 1 : 0;
        return fetched;
    }

    QString serverRoot;
    QString backups;
    QString temp;
    DataSetTable table;
};

TEST_F(RemoteRefusalTest, AnSshServerThatRefusesTheKeysGetsATypedPasswordOnce)
{
    const QString password = QStringLiteral("typed-Pa55#w0rd");
    SshServer ssh(serverRoot);
    if (!ssh.acceptPassword(password))
        GTEST_SKIP() << ssh.errorString().toStdString();
    ASSERT_TRUE(ssh.start()) << ssh.errorString().toStdString();
    ASSERT_TRUE(ssh.installClientFiles(homeDir(), true, /*withUserKey=*/false));

    ScriptedUserInterface ui;
    ui.expectPasswordPrompt({ QStringLiteral("wrong"), password });
    ui.expectMessage(QStringLiteral("The server refused the password."));
    EXPECT_EQ(downloadAll(ssh.address(QStringLiteral("backups")), ui), 3);
    ASSERT_EQ(ui.passwordPrompts().size(), 1u) << "asked once for the run";
    EXPECT_EQ(ui.passwordPrompts()[0].request.description,
        QStringLiteral("The SSH server refused your keys and asks for a password\n")
            + ssh.address(QStringLiteral("backups")));
    EXPECT_FALSE(ui.passwordPrompts()[0].request.canSavePassword);
    EXPECT_EQ(QFile(temp + QStringLiteral("phone.bak")).size(), QByteArray("backup phone.bak").size());
}

TEST_F(RemoteRefusalTest, APersonWhoGivesUpIsToldTheLoginWasRefusedOnce)
{
    SshServer ssh(serverRoot);
    if (!ssh.acceptPassword(QStringLiteral("never-typed")))
        GTEST_SKIP() << ssh.errorString().toStdString();
    ASSERT_TRUE(ssh.start()) << ssh.errorString().toStdString();
    ASSERT_TRUE(ssh.installClientFiles(homeDir(), true, /*withUserKey=*/false));

    ScriptedUserInterface ui;
    ui.expectPasswordPrompt({}); // closed without an entry
    ui.expectMessage(QStringLiteral("Error opening ftp site.\nThe server %1 refused the login.").arg(ssh.host()));
    EXPECT_EQ(downloadAll(ssh.address(QStringLiteral("backups")), ui), 0);
}

// One unknown host key, one untrusted certificate: said once for the three data sets.
TEST_F(RemoteRefusalTest, ARefusalByTheServerIsToldOnceARun)
{
    SshServer ssh(serverRoot);
    ASSERT_TRUE(ssh.start()) << ssh.errorString().toStdString();
    ASSERT_TRUE(ssh.installClientFiles(homeDir(), /*knownKey=*/false));
    ScriptedUserInterface sshUi;
    sshUi.expectMessage(
        QStringLiteral("Error opening ftp site.\nThe server's host key differs from the one in ~/.ssh/known_hosts."));
    EXPECT_EQ(downloadAll(ssh.address(QStringLiteral("backups")), sshUi), 0);

    FtpServer::Options options;
    options.root = serverRoot;
    options.tls = FtpServer::Options::Tls::SelfSigned;
    FtpServer ftps(options);
    ASSERT_TRUE(ftps.start()) << ftps.errorString().toStdString();
    ScriptedUserInterface ftpsUi;
    ftpsUi.expectMessageStarting(QStringLiteral("Error opening ftp site.\nThe server's certificate is not trusted"));
    EXPECT_EQ(downloadAll(ftps.address(QStringLiteral("backups")), ftpsUi), 0);
    EXPECT_EQ(ftps.commandLog().count(QStringLiteral("AUTH TLS")), 2) << "one handshake, one to learn its key";
}

} // namespace
} // namespace corvane::test
