// The client and the FTP secondary against the servers people own today: an
// SFTP server (OpenSSH's sshd, internal-sftp) that checks keys, and an FTPS
// server (pyftpdlib with TLS required) whose certificate is checked.
#include "secondary/FtpClass.h"
#include "secondary/FtpSecondary.h"
#include "settings/IniSettingsStore.h"

#include "support/FtpServer.h"
#include "support/IsolatedTest.h"
#include "support/ScriptedUserInterface.h"
#include "support/ServerPorts.h"
#include "support/SshServer.h"

#include <QDir>
#include <QFile>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace corvane::test {
namespace {

using ::testing::HasSubstr;

QByteArray bytesOf(qsizetype size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + i % 31);
    return bytes;
}

bool writeBytes(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

class RemoteServersTest : public IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        CORVANE_SKIP_WITHOUT_SERVER_PORTS();
        useOwnHome();
        serverRoot = makeDir(QStringLiteral("server"));
        makeDir(QStringLiteral("server/backups"));
        localDir = makeDir(QStringLiteral("local")) + QLatin1Char('/');
    }

    SshServer& startSsh(bool knownKey = true, const QString& refusedRequests = QString())
    {
        ssh = std::make_unique<SshServer>(serverRoot);
        ssh->refuseRequests(refusedRequests);
        EXPECT_TRUE(ssh->start()) << ssh->errorString().toStdString();
        EXPECT_TRUE(ssh->installClientFiles(homeDir(), knownKey));
        return *ssh;
    }

    FtpServer& startFtps(FtpServer::Options::Tls tls)
    {
        FtpServer::Options options;
        options.root = serverRoot;
        options.tls = tls;
        ftps = std::make_unique<FtpServer>(options);
        EXPECT_TRUE(ftps->start()) << ftps->errorString().toStdString();
        return *ftps;
    }

    // Upload, download, and upload again over the file just sent.
    void roundTrip(const QString& address, const QString& trustedCertificate = {})
    {
        const QByteArray first = bytesOf(5000, 'a');
        const QByteArray second = bytesOf(7000, 'k');
        for (const QByteArray& content : { first, second }) {
            ASSERT_TRUE(writeBytes(localDir + QStringLiteral("up.bak"), content));
            ftpClass ftp;
            ftp.setTrustedCertificate(trustedCertificate);
            ASSERT_TRUE(ftp.Internet_Open({}, {}));
            ASSERT_TRUE(ftp.FtpSession_Open(address)) << ftp.lastError().toStdString();
            ASSERT_TRUE(ftp.UploadFile(localDir + QStringLiteral("up.bak"), QStringLiteral("appt.bak"), {}))
                << ftp.lastError().toStdString();
            ASSERT_TRUE(ftp.DownloadFile(QStringLiteral("appt.bak"), localDir + QStringLiteral("down.bak"), {}))
                << ftp.lastError().toStdString();
            EXPECT_EQ(readBytes(localDir + QStringLiteral("down.bak")), content);
            EXPECT_EQ(readBytes(serverRoot + QStringLiteral("/backups/appt.bak")), content);
        }
        EXPECT_EQ(entriesOf(serverRoot + QStringLiteral("/backups")), QStringList { QStringLiteral("appt.bak") })
            << "no temporary or set-aside file left on the server";
    }

    FtpFailure openFails(const QString& address, QString* text = nullptr, const QString& trusted = {})
    {
        ftpClass ftp;
        ftp.setTrustedCertificate(trusted);
        EXPECT_TRUE(ftp.Internet_Open({}, {}));
        EXPECT_FALSE(ftp.FtpSession_Open(address));
        if (text)
            *text = ftp.lastError();
        return ftp.lastFailure();
    }

    QString serverRoot;
    QString localDir;
    std::unique_ptr<SshServer> ssh;
    std::unique_ptr<FtpServer> ftps;
};

// --- SFTP ---------------------------------------------------------------------

TEST_F(RemoteServersTest, SftpRoundTripWithTheUsersKey)
{
    startSsh();
    // "backups" lies in the login directory; "/backups/" is tried first as written.
    roundTrip(ssh->address(QStringLiteral("backups")));
}

TEST_F(RemoteServersTest, SftpAbsoluteDirectoryIsUsedAsWritten)
{
    startSsh();
    ftpClass ftp;
    ASSERT_TRUE(ftp.Internet_Open({}, {}));
    const QString address = ssh->address() + serverRoot.mid(1) + QStringLiteral("/backups/");
    ASSERT_TRUE(ftp.FtpSession_Open(address)) << ftp.lastError().toStdString();
    ASSERT_TRUE(writeBytes(serverRoot + QStringLiteral("/backups/todo.bak"), "absolute"));
    ASSERT_TRUE(ftp.DownloadFile(QStringLiteral("todo.bak"), localDir + QStringLiteral("todo.bak"), {}));
    EXPECT_EQ(readBytes(localDir + QStringLiteral("todo.bak")), "absolute");
}

TEST_F(RemoteServersTest, SftpHostWithAnotherKeyIsRefused)
{
    startSsh(false);
    QString text;
    EXPECT_EQ(openFails(ssh->address(QStringLiteral("backups")), &text), FtpFailure::HostKeyChanged);
    EXPECT_THAT(text.toStdString(), HasSubstr("known_hosts"));
}

TEST_F(RemoteServersTest, SftpHostNotInKnownHostsIsRefused)
{
    startSsh();
    QFile::remove(homeDir() + QStringLiteral("/.ssh/known_hosts"));
    EXPECT_EQ(openFails(ssh->address(QStringLiteral("backups"))), FtpFailure::HostKeyUnknown);
}

TEST_F(RemoteServersTest, SftpWithoutAcceptedKeyIsALoginRefusal)
{
    startSsh();
    QFile::remove(homeDir() + QStringLiteral("/.ssh/id_ed25519"));
    QFile::remove(homeDir() + QStringLiteral("/.ssh/id_ed25519.pub"));
    qunsetenv("SSH_AUTH_SOCK");
    EXPECT_EQ(openFails(ssh->address(QStringLiteral("backups"))), FtpFailure::LoginRefused);
}

TEST_F(RemoteServersTest, SftpMissingBackupIsNotFoundAndLeavesNothing)
{
    startSsh();
    ftpClass ftp;
    ASSERT_TRUE(ftp.Internet_Open({}, {}));
    ASSERT_TRUE(ftp.FtpSession_Open(ssh->address(QStringLiteral("backups"))));
    EXPECT_FALSE(ftp.DownloadFile(QStringLiteral("appt.bak"), localDir + QStringLiteral("appt.bak"), {}));
    EXPECT_EQ(ftp.lastFailure(), FtpFailure::NotFound);
    EXPECT_TRUE(entriesOf(localDir).isEmpty());
}

// The FTP secondary takes an sftp:// address like any other.
TEST_F(RemoteServersTest, SftpSecondaryDownloadsAndUploads)
{
    startSsh();
    const QByteArray backup = bytesOf(3000, 'z');
    ASSERT_TRUE(writeBytes(serverRoot + QStringLiteral("/backups/phone.bak"), backup));
    ScriptedUserInterface ui;
    IniSettingsStore settings(configHome());
    DataSetTable table;
    table.BuildDataSetTable();
    const SecondaryContext ctx { localDir, ssh->address(QStringLiteral("backups")),
        makeDir(QStringLiteral("temp")) + '/', ui, settings };
    ASSERT_TRUE(DownloadSecondary(ctx, table.row(3)));
    EXPECT_EQ(readBytes(ctx.tempPath + QStringLiteral("phone.bak")), backup);
    ASSERT_TRUE(writeBytes(ctx.tempPath + QStringLiteral("phone.bak"), "synchronised"));
    ASSERT_TRUE(UploadSecondary(ctx, table.row(3)));
    EXPECT_EQ(readBytes(serverRoot + QStringLiteral("/backups/phone.bak")), "synchronised");
}

// An SFTP server that refuses to rename: the write-back fails with the
// server's status, and the backup there stays as it was.
TEST_F(RemoteServersTest, SftpServerThatRefusesRenameNamesItsRefusal)
{
    startSsh(true, QStringLiteral("rename,posix-rename"));
    ASSERT_TRUE(writeBytes(serverRoot + QStringLiteral("/backups/phone.bak"), "the old backup"));
    ScriptedUserInterface ui;
    IniSettingsStore settings(configHome());
    DataSetTable table;
    table.BuildDataSetTable();
    QString problem;
    SecondaryContext ctx { localDir, ssh->address(QStringLiteral("backups")), makeDir(QStringLiteral("temp")) + '/', ui,
        settings };
    ctx.writeBackProblem = &problem;
    ASSERT_TRUE(writeBytes(ctx.tempPath + QStringLiteral("phone.bak"), "synchronised"));

    EXPECT_FALSE(UploadSecondary(ctx, table.row(3)));
    EXPECT_EQ(problem, QStringLiteral("rename command failed: Permission denied"));
    EXPECT_EQ(readBytes(serverRoot + QStringLiteral("/backups/phone.bak")), "the old backup");
}

// An SFTP server that refuses to remove: every write-back replaces the
// backup all the same, run after run, and leaves no more than one file
// beside it (the backup before, under the upload's name, which the next
// upload writes over); a set-aside file an older version could not remove
// is no obstacle.
TEST_F(RemoteServersTest, SftpServerThatRefusesRemoveReplacesRunAfterRun)
{
    startSsh(true, QStringLiteral("remove"));
    const QString backups = serverRoot + QStringLiteral("/backups/");
    ASSERT_TRUE(writeBytes(backups + QStringLiteral("phone.bak"), "first"));
    ASSERT_TRUE(writeBytes(backups + QStringLiteral("phone.bak.corvane-old"), "left by an older version"));
    ScriptedUserInterface ui;
    IniSettingsStore settings(configHome());
    DataSetTable table;
    table.BuildDataSetTable();
    QString problem;
    SecondaryContext ctx { localDir, ssh->address(QStringLiteral("backups")), makeDir(QStringLiteral("temp")) + '/', ui,
        settings };
    ctx.writeBackProblem = &problem;
    for (const char* content : { "second", "third", "fourth" }) {
        SCOPED_TRACE(content);
        ASSERT_TRUE(writeBytes(ctx.tempPath + QStringLiteral("phone.bak"), content));
        EXPECT_TRUE(UploadSecondary(ctx, table.row(3))) << problem.toStdString();
        EXPECT_EQ(readBytes(backups + QStringLiteral("phone.bak")), content);
        EXPECT_EQ(entriesOf(backups),
            (QStringList { QStringLiteral("phone.bak"), QStringLiteral("phone.bak.corvane-old"),
                QStringLiteral("phone.bak.corvane-upload") }));
    }
    QFile::remove(ctx.tempPath + QStringLiteral("phone.bak"));
    ASSERT_TRUE(DownloadSecondary(ctx, table.row(3)));
    EXPECT_EQ(readBytes(ctx.tempPath + QStringLiteral("phone.bak")), "fourth");
}

// A password login: no key, no agent; sshd checks the password against the
// fixture's own shadow file. Given in the address or found in ~/.netrc.
TEST_F(RemoteServersTest, SftpRoundTripWithAPassword)
{
    const QString password = QStringLiteral("s3cret-Pass");
    ssh = std::make_unique<SshServer>(serverRoot);
    if (!ssh->acceptPassword(password))
        GTEST_SKIP() << ssh->errorString().toStdString();
    ASSERT_TRUE(ssh->start()) << ssh->errorString().toStdString();
    ASSERT_TRUE(ssh->installClientFiles(homeDir(), true, /*withUserKey=*/false));
    qunsetenv("SSH_AUTH_SOCK");

    roundTrip(ssh->address(QStringLiteral("backups"), password));
    QString text;
    EXPECT_EQ(
        openFails(ssh->address(QStringLiteral("backups"), QStringLiteral("wrong")), &text), FtpFailure::LoginRefused);
    EXPECT_THAT(text.toStdString(), ::testing::Not(HasSubstr("wrong")));

    QFile netrc(homeDir() + QStringLiteral("/.netrc"));
    ASSERT_TRUE(netrc.open(QIODevice::WriteOnly));
    netrc.write("machine " + ssh->host().toUtf8() + " login " + SshServer::userName().toUtf8() + " password "
        + password.toUtf8() + "\n");
    netrc.close();
    netrc.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    roundTrip(ssh->address(QStringLiteral("backups")));
}

// --- FTPS ---------------------------------------------------------------------

TEST_F(RemoteServersTest, FtpsRoundTripWithTrustedCertificate)
{
    startFtps(FtpServer::Options::Tls::SignedByTestCa);
    qputenv("SSL_CERT_FILE", ftps->caFile().toLocal8Bit());
    roundTrip(ftps->address(QStringLiteral("backups")));
    // the whole session is protected: control and data
    const std::string log = ftps->commandLog().toStdString();
    EXPECT_THAT(log, HasSubstr("AUTH TLS"));
    EXPECT_THAT(log, HasSubstr("PROT P"));
}

TEST_F(RemoteServersTest, FtpsCertificateNobodyVouchesForIsRefused)
{
    startFtps(FtpServer::Options::Tls::SelfSigned);
    QString text;
    EXPECT_EQ(openFails(ftps->address(QStringLiteral("backups")), &text), FtpFailure::CertificateNotTrusted);
    EXPECT_THAT(text.toStdString(), HasSubstr("certificate is not trusted"));
    // the person who knows the server can compare it and trust this one certificate
    EXPECT_THAT(text.toStdString(),
        HasSubstr("\nIts fingerprint (to trust this one certificate): " + ftps->publicKeyDigest().toStdString()));
    EXPECT_THAT(ftps->commandLog().toStdString(), ::testing::Not(HasSubstr("USER"))) << "no login tried";
    EXPECT_THAT(ftps->commandLog().toStdString(), ::testing::Not(HasSubstr("PASS"))) << "no password sent";
}

TEST_F(RemoteServersTest, FtpsCertificateTrustedByItsKeyDigest)
{
    startFtps(FtpServer::Options::Tls::SelfSigned);
    roundTrip(ftps->address(QStringLiteral("backups")), ftps->publicKeyDigest());
    // pasted with the blanks and full stop around it
    roundTrip(ftps->address(QStringLiteral("backups")), QStringLiteral("  ") + ftps->publicKeyDigest() + '.');
    // another digest is no trust at all, and the message names the one the server has
    QString text;
    EXPECT_EQ(openFails(ftps->address(QStringLiteral("backups")), &text,
                  QStringLiteral("sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=")),
        FtpFailure::CertificateNotTrusted);
    EXPECT_THAT(text.toStdString(), HasSubstr(ftps->publicKeyDigest().toStdString()));
}

// What is not a fingerprint trusts nothing: not a file of keys, not the
// digest of another kind, not half of one.
TEST_F(RemoteServersTest, FtpsTextThatIsNoFingerprintIsRefusedBeforeConnecting)
{
    startFtps(FtpServer::Options::Tls::SelfSigned);
    const QString wholeDigest = ftps->publicKeyDigest();
    const QString keyFile = serverRoot + QStringLiteral("/server.pem");
    for (const QString& text : { keyFile, wholeDigest.mid(8), wholeDigest.left(30), QStringLiteral("sha1//abc="),
             wholeDigest + QStringLiteral(";sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=") }) {
        SCOPED_TRACE(text.toStdString());
        QString message;
        EXPECT_EQ(
            openFails(ftps->address(QStringLiteral("backups")), &message, text), FtpFailure::CertificateNotTrusted);
        EXPECT_THAT(message.toStdString(), HasSubstr("fingerprint"));
    }
    EXPECT_TRUE(ftps->commandLog().isEmpty()) << "the server was never reached";
}

// A plain FTP or SFTP address takes no fingerprint: it is not used there.
TEST_F(RemoteServersTest, AFingerprintIsOnlyForFtps)
{
    startSsh();
    roundTrip(ssh->address(QStringLiteral("backups")), QStringLiteral("not a fingerprint"));
}

TEST_F(RemoteServersTest, PlainFtpAddressIsRefusedByAServerThatWantsTls)
{
    startFtps(FtpServer::Options::Tls::SignedByTestCa);
    QString address = ftps->address(QStringLiteral("backups"));
    address.replace(QStringLiteral("ftps://"), QStringLiteral("ftp://"));
    EXPECT_EQ(openFails(address), FtpFailure::LoginRefused);
}

} // namespace
} // namespace corvane::test
