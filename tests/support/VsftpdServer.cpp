#include "support/VsftpdServer.h"

#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace corvane::test {

using namespace serverprocess;

namespace {

const char* const Program = "/usr/sbin/vsftpd";
const char* const Account = "ftp"; // the system account vsftpd's anonymous logins act as
constexpr quint16 FtpPort = 21; // its built-in listen_port

} // namespace

VsftpdServer::VsftpdServer(QString root, bool tls)
    : ServerProcess(QStringLiteral("vsftpd"))
    , root_(std::move(root))
    , tls_(tls)
{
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

bool VsftpdServer::prepare()
{
    const QString reason = unavailableReason();
    if (!reason.isEmpty())
        setError(reason);
    return reason.isEmpty();
}

std::optional<VsftpdServer::Command> VsftpdServer::command(const QString& host, int /*attempt*/)
{
    // An RSA certificate, as the system's own (snakeoil) one is: vsftpd's
    // default cipher list for TLS 1.2 is ECDHE-RSA-AES256-GCM-SHA384.
    if (tls_
        && !run(QStringLiteral("openssl"),
            { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=" + host, "-addext",
                "subjectAltName=IP:" + host, "-keyout", "server.key", "-out", "server.pem" }))
        return std::nullopt;
    // Only what the fixture needs differs from vsftpd's built-in defaults;
    // require_ssl_reuse (YES) among them is left as it is. The seccomp
    // sandbox is off: vsftpd 3.0.3's filter predates this system's C library.
    QByteArray text = "listen=YES\nbackground=NO\nlisten_address=" + host.toUtf8() + "\n"
        + "anonymous_enable=YES\nlocal_enable=NO\nno_anon_password=YES\nanon_root=" + QFile::encodeName(root_) + "\n"
        + "ftp_username=" + Account + "\nwrite_enable=YES\nanon_upload_enable=YES\nanon_other_write_enable=YES\n"
        + "allow_writeable_chroot=YES\nseccomp_sandbox=NO\n"
        + "vsftpd_log_file=" + QFile::encodeName(filePath(QStringLiteral("vsftpd.log"))) + "\n"
        + "log_ftp_protocol=YES\ndual_log_enable=YES\nxferlog_enable=YES\n";
    if (tls_)
        text += "ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\nforce_anon_data_ssl=YES\n"
                "rsa_cert_file="
            + QFile::encodeName(certificateFile())
            + "\nrsa_private_key_file=" + QFile::encodeName(filePath(QStringLiteral("server.key"))) + "\n";
    const QString config = filePath(QStringLiteral("vsftpd.conf"));
    if (!writeWhole(config, text))
        return std::nullopt;
    Command command;
    command.port = FtpPort;
    command.program = QString::fromLatin1(Program);
    command.arguments = QStringList { config };
    return command;
}

QString VsftpdServer::address(const QString& dir) const
{
    QString text = QString::fromLatin1(tls_ ? "ftps://" : "ftp://") + host() + QLatin1Char('/');
    if (!dir.isEmpty())
        text += dir + QLatin1Char('/');
    return text;
}

QString VsftpdServer::certificateFile() const
{
    return filePath(QStringLiteral("server.pem"));
}

QString VsftpdServer::log() const
{
    return QString::fromUtf8(readWhole(filePath(QStringLiteral("vsftpd.log"))));
}

int VsftpdServer::loginCount() const
{
    return static_cast<int>(log().count(QStringLiteral("OK LOGIN")));
}

} // namespace corvane::test
