// vsftpd with its defaults requires every FTPS data connection to resume
// the control connection's TLS session (require_ssl_reuse=YES). A run's
// downloads and uploads then travel on one login: the server's own log
// counts the logins.
#include "secondary/FtpSecondary.h"
#include "settings/IniSettingsStore.h"

#include "support/IsolatedTest.h"
#include "support/ScriptedUserInterface.h"
#include "support/ServerPorts.h"
#include "support/VsftpdServer.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace corvane::test {
namespace {

class FtpsSessionReuseTest : public IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        CORVANE_SKIP_WITHOUT_SERVER_PORTS();
        if (const QString reason = VsftpdServer::unavailableReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        serverRoot = makeDir(QStringLiteral("server"));
        backups = makeDir(QStringLiteral("server/backups")) + QLatin1Char('/');
        ASSERT_EQ(chmod(QFile::encodeName(serverRoot).constData(), 0755), 0);
        ASSERT_TRUE(VsftpdServer::letServerWrite(backups));
        for (const char* name : { "appt.bak", "todo.bak", "phone.bak" }) {
            QFile file(backups + QLatin1String(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(300000, name[0]));
        }
        server = std::make_unique<VsftpdServer>(serverRoot, true);
        ASSERT_TRUE(server->start()) << server->errorString().toStdString();
        qputenv("SSL_CERT_FILE", server->certificateFile().toLocal8Bit());
    }

    QString serverRoot;
    QString backups;
    std::unique_ptr<VsftpdServer> server;
};

TEST_F(FtpsSessionReuseTest, ARunLogsInOnce)
{
    ScriptedUserInterface ui; // any message fails the test
    IniSettingsStore settings(configHome());
    DataSetTable table;
    table.BuildDataSetTable();
    FtpConnection connection;
    const QString temp = makeDir(QStringLiteral("temp")) + QLatin1Char('/');
    const SecondaryContext ctx { makeDir(QStringLiteral("primary")) + QLatin1Char('/'),
        server->address(QStringLiteral("backups")), temp, ui, settings, QString(), &connection };

    for (int row = 1; row <= DataSetTable::RowCount; ++row)
        ASSERT_TRUE(DownloadSecondary(ctx, table.row(row))) << server->log().toStdString();
    for (int row = 1; row <= DataSetTable::RowCount; ++row)
        ASSERT_TRUE(UploadSecondary(ctx, table.row(row))) << server->log().toStdString();
    connection.close();

    EXPECT_EQ(server->loginCount(), 1) << server->log().toStdString();
    EXPECT_FALSE(server->log().contains(QStringLiteral("session reuse required")));
    EXPECT_EQ(QFile(backups + QStringLiteral("todo.bak")).size(), 300000);
}

} // namespace
} // namespace corvane::test
