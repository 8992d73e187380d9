#include "support/VsftpdServer.h"

#include "support/ServerProcess.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvane::test {

using namespace serverprocess;

namespace {

const char* const Program = "/usr/sbin/vsftpd";
const char* const Account = "ftp"; // the system account vsftpd's anonymous logins act as

bool acceptsOnPort21(const QString& host)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(21);
    inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

} // namespace

VsftpdServer::VsftpdServer(QString root, bool tls)
    : root_(std::move(root))
    , tls_(tls)
{
}

VsftpdServer::~VsftpdServer()
{
    stop();
}

QString VsftpdServer::unavailableReason()
{
    if (!QFileInfo::exists(QString::fromLatin1(Program)))
        return QStringLiteral("vsftpd is not installed (scripts/setup installs it)");
    if (geteuid() != 0)
        return QStringLiteral("vsftpd starts only as root; these tests run as another user");
    if (!getpwnam(Account))
        return QStringLiteral("the system account \"ftp\" that vsftpd's anonymous logins use is missing");
    return {};
}

bool VsftpdServer::letServerWrite(const QString& folder)
{
    const passwd* account = getpwnam(Account);
    return account && chown(QFile::encodeName(folder).constData(), account->pw_uid, account->pw_gid) == 0;
}

bool VsftpdServer::start()
{
    stop();
    if (!files_.isValid()) {
        error_ = QStringLiteral("no folder for the server's files");
        return false;
    }
    if (const QString reason = unavailableReason(); !reason.isEmpty()) {
        error_ = reason;
        return false;
    }
    for (int attempt = 0; attempt < StartTries; ++attempt)
        if (startOnce(randomLoopbackAddress()))
            return true;
    return false;
}

bool VsftpdServer::startOnce(const QString& host)
{
    if (tls_ && !makeCertificate(host))
        return false;
    // Only what the fixture needs differs from vsftpd's built-in defaults;
    // require_ssl_reuse (YES) among them is left as it is. The seccomp
    // sandbox is off: vsftpd 3.0.3's filter predates this system's C library.
    QByteArray text = "listen=YES\nbackground=NO\nlisten_address=" + host.toUtf8() + "\n"
        + "anonymous_enable=YES\nlocal_enable=NO\nno_anon_password=YES\nanon_root=" + QFile::encodeName(root_) + "\n"
        + "ftp_username=" + Account + "\nwrite_enable=YES\nanon_upload_enable=YES\nanon_other_write_enable=YES\n"
        + "allow_writeable_chroot=YES\nseccomp_sandbox=NO\n"
        + "vsftpd_log_file=" + QFile::encodeName(files_.filePath(QStringLiteral("vsftpd.log"))) + "\n"
        + "log_ftp_protocol=YES\ndual_log_enable=YES\nxferlog_enable=YES\n";
    if (tls_)
        text += "ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\nforce_anon_data_ssl=YES\n"
                "rsa_cert_file="
            + QFile::encodeName(certificateFile())
            + "\nrsa_private_key_file=" + QFile::encodeName(files_.filePath(QStringLiteral("server.key"))) + "\n";
    const QString config = files_.filePath(QStringLiteral("vsftpd.conf"));
    if (!writeWhole(config, text))
        return false;
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::ForwardedChannels);
    process_->start(QString::fromLatin1(Program), { config });
    if (!process_->waitForStarted(ReadyWaitMs)) {
        error_ = QStringLiteral("cannot run vsftpd: ") + process_->errorString();
        process_.reset();
        return false;
    }
    for (int waited = 0; waited < ReadyWaitMs; waited += 50) {
        if (process_->state() != QProcess::Running) {
            error_ = QStringLiteral("vsftpd ended (address taken?)");
            process_.reset();
            return false;
        }
        if (acceptsOnPort21(host)) {
            host_ = host;
            return true;
        }
        QThread::msleep(50);
    }
    error_ = QStringLiteral("vsftpd did not listen");
    stop();
    return false;
}

// An RSA certificate, as the system's own (snakeoil) one is: vsftpd's
// default cipher list for TLS 1.2 is ECDHE-RSA-AES256-GCM-SHA384.
bool VsftpdServer::makeCertificate(const QString& host)
{
    QProcess openssl;
    openssl.setWorkingDirectory(files_.path());
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
        { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=" + host, "-addext",
            "subjectAltName=IP:" + host, "-keyout", "server.key", "-out", "server.pem" });
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        error_ = QStringLiteral("openssl failed: ") + QString::fromUtf8(openssl.readAll());
        return false;
    }
    return true;
}

void VsftpdServer::stop()
{
    serverprocess::stop(process_, /*endsWhenInputCloses=*/false);
}

QString VsftpdServer::address(const QString& dir) const
{
    QString text = QString::fromLatin1(tls_ ? "ftps://" : "ftp://") + host_ + QLatin1Char('/');
    if (!dir.isEmpty())
        text += dir + QLatin1Char('/');
    return text;
}

QString VsftpdServer::certificateFile() const
{
    return files_.filePath(QStringLiteral("server.pem"));
}

QString VsftpdServer::log() const
{
    return QString::fromUtf8(readWhole(files_.filePath(QStringLiteral("vsftpd.log"))));
}

int VsftpdServer::loginCount() const
{
    return static_cast<int>(log().count(QStringLiteral("OK LOGIN")));
}

} // namespace corvane::test
