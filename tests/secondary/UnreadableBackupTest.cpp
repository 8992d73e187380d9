// A backup the server holds but will not send is no missing backup: the
// person is told why, nothing is offered, and the backup stays as it is.
// Against vsftpd (a file the login's account may not read: "550 Failed to
// open file.") and pyftpdlib (a folder where the user may list but not
// retrieve: "550 Not enough privileges.").
#include "secondary/FtpClass.h"
#include "secondary/FtpSecondary.h"
#include "settings/IniSettingsStore.h"

#include "support/FtpServer.h"
#include "support/IsolatedTest.h"
#include "support/ScriptedUserInterface.h"
#include "support/ServerPorts.h"
#include "support/VsftpdServer.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace corvane::test {
namespace {

const QByteArray OldBackup = "the only backup there is, 36 bytes.";

struct ServerCase {
    const char* name;
    QString refusal; // the server's reply to RETR
};

class UnreadableBackupTest : public IsolatedTest, public ::testing::WithParamInterface<ServerCase> {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        CORVANE_SKIP_WITHOUT_SERVER_PORTS();
        serverRoot = makeDir(QStringLiteral("server"));
        backups = makeDir(QStringLiteral("server/backups"));
        primary = makeDir(QStringLiteral("primary")) + QLatin1Char('/');
        temp = makeDir(QStringLiteral("temp")) + QLatin1Char('/');
        QFile backup(backups + QStringLiteral("/appt.bak"));
        ASSERT_TRUE(backup.open(QIODevice::WriteOnly));
        ASSERT_EQ(backup.write(OldBackup), OldBackup.size());
        backup.close();
        if (QLatin1String(GetParam().name) == QLatin1String("vsftpd")) {
            if (const QString reason = VsftpdServer::unavailableReason(); !reason.isEmpty())
                GTEST_SKIP() << reason.toStdString();
            // the server's account may enter and write in the folder, not read this file
            ASSERT_EQ(chmod(QFile::encodeName(serverRoot).constData(), 0755), 0);
            ASSERT_TRUE(VsftpdServer::letServerWrite(backups));
            ASSERT_EQ(chmod(QFile::encodeName(backups + QStringLiteral("/appt.bak")).constData(), 0600), 0);
            vsftpd = std::make_unique<VsftpdServer>(serverRoot, false);
            ASSERT_TRUE(vsftpd->start()) << vsftpd->errorString().toStdString();
            address = vsftpd->address(QStringLiteral("backups"));
        } else {
            FtpServer::Options options;
            options.root = serverRoot;
            options.noReadIn = QStringLiteral("backups");
            pyftpd = std::make_unique<FtpServer>(options);
            ASSERT_TRUE(pyftpd->start()) << pyftpd->errorString().toStdString();
            address = pyftpd->address(QStringLiteral("backups"));
        }
    }

    QByteArray serverBackup() const
    {
        QFile file(backups + QStringLiteral("/appt.bak"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QString serverRoot;
    QString backups;
    QString primary;
    QString temp;
    QString address;
    std::unique_ptr<VsftpdServer> vsftpd;
    std::unique_ptr<FtpServer> pyftpd;
};

TEST_P(UnreadableBackupTest, TheClientCallsItUnreadableNotMissing)
{
    ftpClass ftp;
    ASSERT_TRUE(ftp.Internet_Open({}, {}));
    ASSERT_TRUE(ftp.FtpSession_Open(address)) << ftp.lastError().toStdString();
    EXPECT_EQ(ftp.Get_FileSize(QStringLiteral("appt.bak")), OldBackup.size()) << "the server sizes it";
    EXPECT_FALSE(ftp.DownloadFile(QStringLiteral("appt.bak"), temp + QStringLiteral("appt.bak"), {}));
    EXPECT_EQ(ftp.lastFailure(), FtpFailure::NotReadable);
    EXPECT_EQ(ftp.lastError(), QStringLiteral("The server will not send appt.bak: ") + GetParam().refusal);
    EXPECT_TRUE(QDir(temp).isEmpty());
}

TEST_P(UnreadableBackupTest, NothingIsOfferedAndNothingReplaced)
{
    ScriptedUserInterface ui;
    ui.expectMessage(QStringLiteral("The server holds appt.bak but will not send it, so it was left as it is.\n"
                                    "The server will not send appt.bak: ")
        + GetParam().refusal);
    IniSettingsStore settings(configHome());
    DataSetTable table;
    table.BuildDataSetTable();
    FtpConnection connection;
    const SecondaryContext ctx { primary, address, temp, ui, settings, QString(), &connection };
    EXPECT_FALSE(DownloadSecondary(ctx, table.row(1)));
    EXPECT_TRUE(ui.questions().isEmpty()) << "no offer to upload over it";
    EXPECT_EQ(serverBackup(), OldBackup);
    EXPECT_EQ(QDir(backups).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("appt.bak") });
}

INSTANTIATE_TEST_SUITE_P(Servers, UnreadableBackupTest,
    ::testing::Values(ServerCase { "vsftpd", QStringLiteral("550 Failed to open file.") },
        ServerCase { "pyftpdlib", QStringLiteral("550 Not enough privileges.") }),
    [](const ::testing::TestParamInfo<ServerCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvane::test
