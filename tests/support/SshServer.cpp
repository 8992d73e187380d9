#include "support/SshServer.h"

#include "support/ServerPorts.h"
#include "support/ServerProcess.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvane::test {

using namespace serverprocess;

namespace {

// "ssh-ed25519 AAAA..." without the comment.
QByteArray keyOf(const QString& publicKeyFile)
{
    const QList<QByteArray> words = readWhole(publicKeyFile).simplified().split(' ');
    return words.size() >= 2 ? words[0] + ' ' + words[1] : QByteArray();
}

bool accepts(const QString& host, quint16 port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

} // namespace

SshServer::SshServer(QString root)
    : root_(std::move(root))
{
}

QString SshServer::userName()
{
    const passwd* entry = getpwuid(geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

bool SshServer::run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error_ = program + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAll()) + process.errorString();
        return false;
    }
    return true;
}

bool SshServer::acceptPassword(const QString& password)
{
    if (!files_.isValid())
        return false;
    // A SHA-512 crypt hash, as the system's own shadow file holds them.
    QProcess openssl;
    openssl.start(
        QStringLiteral("openssl"), { QStringLiteral("passwd"), QStringLiteral("-6"), QStringLiteral("-stdin") });
    openssl.write(password.toUtf8() + '\n');
    openssl.closeWriteChannel();
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
        error_ = QStringLiteral("openssl passwd failed");
        return false;
    }
    const QByteArray hash = openssl.readAllStandardOutput().trimmed();
    // never expires, never locked
    const QByteArray entry = userName().toLocal8Bit() + ':' + hash + ":19000:0:99999:7:::\n";
    const QString shadow = files_.filePath(QStringLiteral("shadow"));
    if (!writeWhole(shadow, entry) || !QFile::setPermissions(shadow, QFile::ReadOwner | QFile::WriteOwner))
        return false;
    if (!overlayFile(shadow, QStringLiteral("/etc/shadow"))) {
        error_ = QStringLiteral("no mount namespace of its own to lay a shadow file in");
        return false;
    }
    shadowLaid_ = true;
    passwordLogin_ = true;
    return true;
}

bool SshServer::start()
{
    stop();
    if (!files_.isValid())
        return false;
    const QString hostKey = files_.filePath(QStringLiteral("host_key"));
    const QString otherKey = files_.filePath(QStringLiteral("other_key"));
    const QString userKey = files_.filePath(QStringLiteral("user_key"));
    for (const QString& key : { hostKey, otherKey, userKey })
        if (!QFile::exists(key)
            && !run(QStringLiteral("ssh-keygen"),
                { QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"),
                    QString(), QStringLiteral("-f"), key }))
            return false;
    if (!QFile::copy(userKey + QStringLiteral(".pub"), files_.filePath(QStringLiteral("authorized_keys"))))
        return false;
    // sshd started as root wants its privilege-separation folder.
    if (geteuid() == 0)
        QDir().mkpath(QStringLiteral("/run/sshd"));
    // Port 22 where it is free; a machine whose own sshd listens on every
    // address keeps it, and the tests then use a port of their own.
    for (int attempt = 0; attempt < StartTries; ++attempt) {
        port_ = attempt < StartTries / 2 ? 22 : static_cast<quint16>(QRandomGenerator::global()->bounded(20000, 30000));
        if (startOnce(randomLoopbackAddress()))
            return true;
    }
    return false;
}

bool SshServer::startOnce(const QString& host)
{
    const QString config = files_.filePath(QStringLiteral("sshd_config"));
    const QByteArray text = "ListenAddress " + host.toUtf8() + ':' + QByteArray::number(port_) + "\n" + "HostKey "
        + files_.filePath(QStringLiteral("host_key")).toUtf8() + "\n" + "AuthorizedKeysFile "
        + files_.filePath(QStringLiteral("authorized_keys")).toUtf8() + "\n"
        + "PidFile none\nStrictModes no\nUsePAM no\nAllowTcpForwarding no\nX11Forwarding no\n"
          "KbdInteractiveAuthentication no\nSubsystem sftp internal-sftp\n"
        + (passwordLogin_ ? "PasswordAuthentication yes\nPermitRootLogin yes\n"
                          : "PasswordAuthentication no\nPermitRootLogin prohibit-password\n")
        + "ForceCommand internal-sftp -d " + root_.toUtf8() + "\n";
    if (!writeWhole(config, text))
        return false;
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::ForwardedChannels);
    // -D: stays in the foreground as our child; -e: logs to stderr
    process_->start(
        QStringLiteral("/usr/sbin/sshd"), { QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), config });
    if (!process_->waitForStarted(ReadyWaitMs)) {
        error_ = QStringLiteral("cannot run /usr/sbin/sshd: ") + process_->errorString();
        process_.reset();
        return false;
    }
    // Ready once it accepts a connection on port 22.
    for (int waited = 0; waited < ReadyWaitMs; waited += 50) {
        if (process_->state() != QProcess::Running) {
            error_ = QStringLiteral("sshd ended (address taken?)");
            process_.reset();
            return false;
        }
        if (accepts(host, port_)) {
            host_ = host;
            return true;
        }
        QThread::msleep(50);
    }
    error_ = QStringLiteral("sshd did not listen");
    stop();
    return false;
}

void SshServer::stop()
{
    serverprocess::stop(process_, /*endsWhenInputCloses=*/false);
}

SshServer::~SshServer()
{
    stop();
    if (shadowLaid_)
        removeOverlay(QStringLiteral("/etc/shadow"));
}

bool SshServer::installClientFiles(const QString& home, bool knownKey, bool withUserKey)
{
    const QString ssh = home + QStringLiteral("/.ssh");
    if (!QDir().mkpath(ssh))
        return false;
    QFile::remove(ssh + QStringLiteral("/id_ed25519"));
    QFile::remove(ssh + QStringLiteral("/id_ed25519.pub"));
    const QString key = files_.filePath(QStringLiteral("user_key"));
    if (withUserKey
        && (!QFile::copy(key, ssh + QStringLiteral("/id_ed25519"))
            || !QFile::copy(key + QStringLiteral(".pub"), ssh + QStringLiteral("/id_ed25519.pub"))))
        return false;
    QFile::setPermissions(ssh + QStringLiteral("/id_ed25519"), QFile::ReadOwner | QFile::WriteOwner);
    const QString hostKey
        = files_.filePath(knownKey ? QStringLiteral("host_key.pub") : QStringLiteral("other_key.pub"));
    const QByteArray name = port_ == 22 ? host_.toUtf8() : '[' + host_.toUtf8() + "]:" + QByteArray::number(port_);
    return writeWhole(ssh + QStringLiteral("/known_hosts"), name + ' ' + keyOf(hostKey) + '\n');
}

QString SshServer::address(const QString& dir, const QString& password) const
{
    QString text = QStringLiteral("sftp://") + userName();
    if (!password.isEmpty())
        text += QLatin1Char(':') + password;
    text += QLatin1Char('@') + host_;
    if (port_ != 22)
        text += QLatin1Char(':') + QString::number(port_);
    text += QLatin1Char('/');
    if (!dir.isEmpty())
        text += dir + QLatin1Char('/');
    return text;
}

} // namespace corvane::test
