#include "support/SshServer.h"

#include "support/ServerPorts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <pwd.h>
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

constexpr quint16 SshPort = 22;

} // namespace

SshServer::SshServer(QString root)
    : ServerProcess(QStringLiteral("sshd"))
    , root_(std::move(root))
{
}

SshServer::~SshServer()
{
    stop();
    if (shadowLaid_)
        removeOverlay(QStringLiteral("/etc/shadow"));
}

QString SshServer::userName()
{
    const passwd* entry = getpwuid(geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

bool SshServer::acceptPassword(const QString& password)
{
    if (folder().isEmpty())
        return false;
    // A SHA-512 crypt hash, as the system's own shadow file holds them.
    QProcess openssl;
    openssl.start(
        QStringLiteral("openssl"), { QStringLiteral("passwd"), QStringLiteral("-6"), QStringLiteral("-stdin") });
    openssl.write(password.toUtf8() + '\n');
    openssl.closeWriteChannel();
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
        setError(QStringLiteral("openssl passwd failed"));
        return false;
    }
    const QByteArray hash = openssl.readAllStandardOutput().trimmed();
    // never expires, never locked
    const QByteArray entry = userName().toLocal8Bit() + ':' + hash + ":19000:0:99999:7:::\n";
    const QString shadow = filePath(QStringLiteral("shadow"));
    if (!writeWhole(shadow, entry) || !QFile::setPermissions(shadow, QFile::ReadOwner | QFile::WriteOwner))
        return false;
    if (!overlayFile(shadow, QStringLiteral("/etc/shadow"))) {
        setError(QStringLiteral("no mount namespace of its own to lay a shadow file in"));
        return false;
    }
    shadowLaid_ = true;
    passwordLogin_ = true;
    return true;
}

bool SshServer::prepare()
{
    const QString hostKey = filePath(QStringLiteral("host_key"));
    const QString otherKey = filePath(QStringLiteral("other_key"));
    const QString userKey = filePath(QStringLiteral("user_key"));
    for (const QString& key : { hostKey, otherKey, userKey })
        if (!QFile::exists(key)
            && !run(QStringLiteral("ssh-keygen"),
                { QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"),
                    QString(), QStringLiteral("-f"), key }))
            return false;
    if (!QFile::copy(userKey + QStringLiteral(".pub"), filePath(QStringLiteral("authorized_keys"))))
        return false;
    // sshd started as root wants its privilege-separation folder.
    if (geteuid() == 0)
        QDir().mkpath(QStringLiteral("/run/sshd"));
    return true;
}

std::optional<SshServer::Command> SshServer::command(const QString& host, int attempt)
{
    // Port 22 where it is free; a machine whose own sshd listens on every
    // address keeps it, and the tests then use a port of their own.
    const quint16 port
        = attempt < StartTries / 2 ? SshPort : static_cast<quint16>(QRandomGenerator::global()->bounded(20000, 30000));
    const QString config = filePath(QStringLiteral("sshd_config"));
    const QByteArray text = "ListenAddress " + host.toUtf8() + ':' + QByteArray::number(port) + "\n" + "HostKey "
        + filePath(QStringLiteral("host_key")).toUtf8() + "\n" + "AuthorizedKeysFile "
        + filePath(QStringLiteral("authorized_keys")).toUtf8() + "\n"
        + "PidFile none\nStrictModes no\nUsePAM no\nAllowTcpForwarding no\nX11Forwarding no\n"
          "KbdInteractiveAuthentication no\nSubsystem sftp internal-sftp\n"
        + (passwordLogin_ ? "PasswordAuthentication yes\nPermitRootLogin yes\n"
                          : "PasswordAuthentication no\nPermitRootLogin prohibit-password\n")
        + "ForceCommand internal-sftp " + (refused_.isEmpty() ? QByteArray() : "-P " + refused_.toUtf8() + " ") + "-d "
        + root_.toUtf8() + "\n";
    if (!writeWhole(config, text))
        return std::nullopt;
    Command command;
    command.port = port;
    command.program = QStringLiteral("/usr/sbin/sshd");
    // -D: stays in the foreground as our child; -e: logs to stderr
    command.arguments = QStringList { QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), config };
    return command;
}

bool SshServer::installClientFiles(const QString& home, bool knownKey, bool withUserKey)
{
    const QString ssh = home + QStringLiteral("/.ssh");
    if (!QDir().mkpath(ssh))
        return false;
    QFile::remove(ssh + QStringLiteral("/id_ed25519"));
    QFile::remove(ssh + QStringLiteral("/id_ed25519.pub"));
    const QString key = filePath(QStringLiteral("user_key"));
    if (withUserKey
        && (!QFile::copy(key, ssh + QStringLiteral("/id_ed25519"))
            || !QFile::copy(key + QStringLiteral(".pub"), ssh + QStringLiteral("/id_ed25519.pub"))))
        return false;
    QFile::setPermissions(ssh + QStringLiteral("/id_ed25519"), QFile::ReadOwner | QFile::WriteOwner);
    const QString hostKey = filePath(knownKey ? QStringLiteral("host_key.pub") : QStringLiteral("other_key.pub"));
    const QByteArray name
        = port() == SshPort ? host().toUtf8() : '[' + host().toUtf8() + "]:" + QByteArray::number(port());
    return writeWhole(ssh + QStringLiteral("/known_hosts"), name + ' ' + keyOf(hostKey) + '\n');
}

QString SshServer::address(const QString& dir, const QString& password) const
{
    QString text = QStringLiteral("sftp://") + userName();
    if (!password.isEmpty())
        text += QLatin1Char(':') + password;
    text += QLatin1Char('@') + host();
    if (port() != SshPort)
        text += QLatin1Char(':') + QString::number(port());
    text += QLatin1Char('/');
    if (!dir.isEmpty())
        text += dir + QLatin1Char('/');
    return text;
}

} // namespace corvane::test
