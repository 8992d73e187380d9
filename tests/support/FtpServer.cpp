#include "support/FtpServer.h"

#include <QProcess>
#include <QStringList>

namespace corvane::test {

using namespace serverprocess;

namespace {

constexpr quint16 FtpPort = 21;
constexpr int BindFailed = 3; // ftp_server.py: the address is taken
constexpr quint16 ProxyPort = 3128;

QString readText(const QString& fileName)
{
    return QString::fromUtf8(readWhole(fileName));
}

} // namespace

FtpServer::FtpServer(Options options)
    : ServerProcess(QStringLiteral("the FTP server"))
    , options_(std::move(options))
{
}

QString FtpServer::unusedLoopbackAddress()
{
    return randomLoopbackAddress();
}

quint16 FtpServer::proxyPort() const
{
    return options_.withProxy && !host().isEmpty() ? ProxyPort : 0;
}

std::optional<FtpServer::Command> FtpServer::command(const QString& host, int /*attempt*/)
{
    Command command;
    command.port = FtpPort;
    // /usr/bin/python3: the one that has pyftpdlib, whatever comes first on PATH
    command.program = QStringLiteral("/usr/bin/python3");
    command.readyLine = "READY\n";
    command.endsWhenInputCloses = true;
    command.addressTakenStatus = BindFailed;
    QStringList& arguments = command.arguments;
    arguments << QStringLiteral(CORVANE_SOURCE_DIR "/tests/support/ftp_server.py") << QStringLiteral("--address")
              << host << QStringLiteral("--port") << QString::number(FtpPort) << QStringLiteral("--root")
              << options_.root << QStringLiteral("--command-log") << filePath(QStringLiteral("commands.log"));
    // The password travels on stdin, never on the command line.
    if (!options_.user.isEmpty()) {
        arguments << QStringLiteral("--user") << options_.user << QStringLiteral("--password") << QStringLiteral("-");
        command.input = options_.password.toUtf8() + '\n';
    }
    if (options_.anonymous)
        arguments << QStringLiteral("--anonymous");
    if (!options_.loginDir.isEmpty())
        arguments << QStringLiteral("--login-dir") << options_.loginDir;
    if (options_.dropAfter)
        arguments << QStringLiteral("--drop-after") << QString::number(*options_.dropAfter);
    if (options_.stallAfter)
        arguments << QStringLiteral("--stall-after") << QString::number(*options_.stallAfter);
    if (options_.silent)
        arguments << QStringLiteral("--silent");
    if (options_.silentAfterLogin)
        arguments << QStringLiteral("--silent-after-login");
    if (!options_.noReadIn.isEmpty())
        arguments << QStringLiteral("--no-read-in") << options_.noReadIn;
    if (!options_.noWriteIn.isEmpty())
        arguments << QStringLiteral("--no-write-in") << options_.noWriteIn;
    if (options_.storeOnly)
        arguments << QStringLiteral("--store-only");
    if (options_.maxPerIp > 0)
        arguments << QStringLiteral("--max-per-ip") << QString::number(options_.maxPerIp);
    if (options_.idleTimeout > 0)
        arguments << QStringLiteral("--idle-timeout") << QString::number(options_.idleTimeout);
    if (options_.tls != Options::Tls::None) {
        if (!makeCertificates(host))
            return std::nullopt;
        arguments << QStringLiteral("--tls-cert") << filePath(QStringLiteral("server.pem"))
                  << QStringLiteral("--tls-key") << filePath(QStringLiteral("server.key"));
    }
    if (options_.withProxy) {
        // Only the proxy may reach the server: its connections come from an
        // address of its own.
        QString source = randomLoopbackAddress();
        while (source == host)
            source = randomLoopbackAddress();
        arguments << QStringLiteral("--proxy-port") << QString::number(ProxyPort) << QStringLiteral("--only-from")
                  << source << QStringLiteral("--proxy-log") << filePath(QStringLiteral("proxy.log"));
    }
    return command;
}

// A certificate for the server's address: signed by a test authority made
// here, or by itself (which no client trusts).
bool FtpServer::makeCertificates(const QString& host)
{
    const QString openssl = QStringLiteral("openssl");
    const QString curve = QStringLiteral("ec_paramgen_curve:prime256v1");
    const QString altName = QStringLiteral("subjectAltName=IP:") + host;
    if (options_.tls == Options::Tls::SelfSigned)
        return run(openssl,
            { "req", "-x509", "-newkey", "ec", "-pkeyopt", curve, "-nodes", "-days", "2", "-subj", "/CN=" + host,
                "-addext", altName, "-keyout", "server.key", "-out", "server.pem" });
    if (!writeWhole(filePath(QStringLiteral("server.ext")), altName.toUtf8() + '\n'))
        return false;
    return run(openssl,
               { "req", "-x509", "-newkey", "ec", "-pkeyopt", curve, "-nodes", "-days", "2", "-subj",
                   "/CN=Corvane Test Authority", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                   "keyUsage=critical,keyCertSign,cRLSign", "-keyout", "ca.key", "-out", "ca.pem" })
        && run(openssl,
            { "req", "-newkey", "ec", "-pkeyopt", curve, "-nodes", "-subj", "/CN=" + host, "-keyout", "server.key",
                "-out", "server.csr" })
        && run(openssl,
            { "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-days", "2",
                "-extfile", "server.ext", "-out", "server.pem" });
}

QString FtpServer::caFile() const
{
    return filePath(QStringLiteral("ca.pem"));
}

QString FtpServer::publicKeyDigest() const
{
    QProcess shell;
    shell.setWorkingDirectory(folder());
    shell.start(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"),
            QStringLiteral("openssl x509 -in server.pem -pubkey -noout | openssl pkey -pubin -outform der"
                           " | openssl dgst -sha256 -binary | base64") });
    shell.waitForFinished(30000);
    return QStringLiteral("sha256//") + QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
}

QString FtpServer::address(const QString& dir) const
{
    // Percent-escaped where the address form needs it, as the dialog writes it.
    const QString password = QString(options_.password)
                                 .replace(QLatin1Char('%'), QStringLiteral("%25"))
                                 .replace(QLatin1Char('@'), QStringLiteral("%40"));
    QString text = QString::fromLatin1(options_.tls == Options::Tls::None ? "ftp://" : "ftps://") + options_.user
        + QLatin1Char(':') + password + QLatin1Char('@') + host() + QLatin1Char('/');
    if (!dir.isEmpty())
        text += QString(dir).replace(QLatin1Char('%'), QStringLiteral("%25")) + QLatin1Char('/');
    return text;
}

QString FtpServer::proxyLog() const
{
    return readText(filePath(QStringLiteral("proxy.log")));
}

QString FtpServer::commandLog() const
{
    return readText(filePath(QStringLiteral("commands.log")));
}

int FtpServer::loginCount() const
{
    int logins = 0;
    for (const QString& line : commandLog().split(QLatin1Char('\n')))
        logins += line.startsWith(QLatin1String("USER "), Qt::CaseInsensitive) ? 1 : 0;
    return logins;
}

} // namespace corvane::test
