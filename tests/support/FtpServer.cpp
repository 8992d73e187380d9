#include "support/FtpServer.h"

#include "support/ServerProcess.h"

#include <QFile>
#include <QStringList>

namespace corvane::test {

using namespace serverprocess;

namespace {

constexpr int BindFailed = 3; // ftp_server.py: the address is taken
constexpr quint16 ProxyPort = 3128;

QString readText(const QString& fileName)
{
    return QString::fromUtf8(readWhole(fileName));
}

} // namespace

FtpServer::FtpServer(Options options)
    : options_(std::move(options))
{
}

FtpServer::~FtpServer()
{
    stop();
}

QString FtpServer::unusedLoopbackAddress()
{
    return randomLoopbackAddress();
}

bool FtpServer::start()
{
    stop();
    if (!logs_.isValid()) {
        error_ = QStringLiteral("no folder for the server's logs");
        return false;
    }
    for (int attempt = 0; attempt < StartTries; ++attempt) {
        const QString host = randomLoopbackAddress();
        QString source = randomLoopbackAddress();
        while (source == host)
            source = randomLoopbackAddress();
        if (startOnce(host, options_.withProxy ? source : QString()))
            return true;
        if (process_ && process_->exitCode() != BindFailed)
            return false;
    }
    return false;
}

bool FtpServer::startOnce(const QString& host, const QString& sourceHost)
{
    QStringList arguments { QStringLiteral(CORVANE_SOURCE_DIR "/tests/support/ftp_server.py"),
        QStringLiteral("--address"), host, QStringLiteral("--root"), options_.root, QStringLiteral("--command-log"),
        logs_.filePath(QStringLiteral("commands.log")) };
    if (!options_.user.isEmpty())
        arguments << QStringLiteral("--user") << options_.user << QStringLiteral("--password") << QStringLiteral("-");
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
    if (options_.storeOnly)
        arguments << QStringLiteral("--store-only");
    if (options_.maxPerIp > 0)
        arguments << QStringLiteral("--max-per-ip") << QString::number(options_.maxPerIp);
    if (options_.idleTimeout > 0)
        arguments << QStringLiteral("--idle-timeout") << QString::number(options_.idleTimeout);
    if (options_.tls != Options::Tls::None) {
        if (!makeCertificates(host))
            return false;
        arguments << QStringLiteral("--tls-cert") << logs_.filePath(QStringLiteral("server.pem"))
                  << QStringLiteral("--tls-key") << logs_.filePath(QStringLiteral("server.key"));
    }
    if (options_.withProxy)
        arguments << QStringLiteral("--proxy-port") << QString::number(ProxyPort) << QStringLiteral("--only-from")
                  << sourceHost << QStringLiteral("--proxy-log") << logs_.filePath(QStringLiteral("proxy.log"));

    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // /usr/bin/python3: the one that has pyftpdlib, whatever comes first on PATH
    process_->start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!process_->waitForStarted(ReadyWaitMs)) {
        error_ = QStringLiteral("cannot run /usr/bin/python3: ") + process_->errorString();
        return false;
    }
    // The password travels on stdin, never on the command line; stdin then
    // stays open: its end tells the server to stop.
    if (!options_.user.isEmpty())
        process_->write(options_.password.toUtf8() + '\n');

    QByteArray output;
    while (!output.contains("READY\n")) {
        if (!process_->waitForReadyRead(ReadyWaitMs)) {
            if (process_->state() == QProcess::Running) {
                error_ = QStringLiteral("the FTP server did not report ready");
                stop();
            } else {
                error_ = QStringLiteral("the FTP server ended: ") + QString::fromUtf8(output);
            }
            return false;
        }
        output += process_->readAllStandardOutput();
    }
    host_ = host;
    proxyPort_ = options_.withProxy ? ProxyPort : 0;
    return true;
}

void FtpServer::stop()
{
    serverprocess::stop(process_, /*endsWhenInputCloses=*/true);
}

// Runs openssl in the logs folder; false (with error_) when it fails.
bool FtpServer::runOpenssl(const QStringList& arguments)
{
    QProcess openssl;
    openssl.setWorkingDirectory(logs_.path());
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        error_ = QStringLiteral("openssl failed: ") + QString::fromUtf8(openssl.readAll());
        return false;
    }
    return true;
}

// A certificate for the server's address: signed by a test authority made
// here, or by itself (which no client trusts).
bool FtpServer::makeCertificates(const QString& host)
{
    const QString curve = QStringLiteral("ec_paramgen_curve:prime256v1");
    const QString altName = QStringLiteral("subjectAltName=IP:") + host;
    if (options_.tls == Options::Tls::SelfSigned)
        return runOpenssl({ "req", "-x509", "-newkey", "ec", "-pkeyopt", curve, "-nodes", "-days", "2", "-subj",
            "/CN=" + host, "-addext", altName, "-keyout", "server.key", "-out", "server.pem" });
    QFile extensions(logs_.filePath(QStringLiteral("server.ext")));
    if (!extensions.open(QIODevice::WriteOnly) || extensions.write(altName.toUtf8() + '\n') < 0)
        return false;
    extensions.close();
    return runOpenssl({ "req", "-x509", "-newkey", "ec", "-pkeyopt", curve, "-nodes", "-days", "2", "-subj",
               "/CN=Corvane Test Authority", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
               "keyUsage=critical,keyCertSign,cRLSign", "-keyout", "ca.key", "-out", "ca.pem" })
        && runOpenssl({ "req", "-newkey", "ec", "-pkeyopt", curve, "-nodes", "-subj", "/CN=" + host, "-keyout",
            "server.key", "-out", "server.csr" })
        && runOpenssl({ "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-days", "2", "-extfile", "server.ext", "-out", "server.pem" });
}

QString FtpServer::caFile() const
{
    return logs_.filePath(QStringLiteral("ca.pem"));
}

QString FtpServer::publicKeyDigest() const
{
    QProcess shell;
    shell.setWorkingDirectory(logs_.path());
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
        + QLatin1Char(':') + password + QLatin1Char('@') + host_ + QLatin1Char('/');
    if (!dir.isEmpty())
        text += QString(dir).replace(QLatin1Char('%'), QStringLiteral("%25")) + QLatin1Char('/');
    return text;
}

QString FtpServer::proxyLog() const
{
    return readText(logs_.filePath(QStringLiteral("proxy.log")));
}

QString FtpServer::commandLog() const
{
    return readText(logs_.filePath(QStringLiteral("commands.log")));
}

int FtpServer::loginCount() const
{
    int logins = 0;
    for (const QString& line : commandLog().split(QLatin1Char('\n')))
        logins += line.startsWith(QLatin1String("USER "), Qt::CaseInsensitive) ? 1 : 0;
    return logins;
}

} // namespace corvane::test
