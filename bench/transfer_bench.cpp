// Remote transfers against curl: one backup uploaded and downloaded again by
// the program's client (ftpClass: log in, upload under a temporary name,
// check its size, rename it into place, size and download it) and by the
// curl program (one upload, one download, each with its own login), on the
// same server through the same link: a relay on loopback that holds each
// chunk for a fixed one-way delay (support/DelayRelay.h).
//
//   FTP:  pyftpdlib (tests/support/ftp_server.py)
//   SFTP: OpenSSH's sshd (internal-sftp), logged in with a key
//
// Target: every transfer within 1.5x of curl's time (counter "ratio").
// Run as root, or as a user who may make network namespaces (the servers
// listen on ports 21 and 22 of their own loopback addresses).

#include "secondary/FtpClass.h"

#include "support/DelayRelay.h"
#include "support/FtpServer.h"
#include "support/ServerPorts.h"
#include "support/ServerProcess.h"
#include "support/SshServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using namespace corvane;
using namespace std::chrono_literals;

enum Protocol { Ftp, Sftp };

// One server, its files and a client home, for all the runs of a protocol.
struct Site {
    QTemporaryDir dir;
    std::unique_ptr<test::FtpServer> ftp;
    std::unique_ptr<test::SshServer> ssh;
    QString serverHost;
    std::uint16_t port = 0;

    QString path(const QString& name) const { return dir.filePath(name); }
};

Site& siteFor(Protocol protocol)
{
    static std::unique_ptr<Site> sites[2];
    std::unique_ptr<Site>& site = sites[protocol];
    if (site)
        return *site;
    site = std::make_unique<Site>();
    QDir(site->dir.path()).mkpath(QStringLiteral("server/backups"));
    QDir(site->dir.path()).mkpath(QStringLiteral("home"));
    qputenv("HOME", site->path(QStringLiteral("home")).toLocal8Bit());
    qunsetenv("SSH_AUTH_SOCK");
    if (protocol == Ftp) {
        test::FtpServer::Options options;
        options.root = site->path(QStringLiteral("server"));
        options.password = QStringLiteral("bench");
        site->ftp = std::make_unique<test::FtpServer>(options);
        if (!site->ftp->start())
            std::fprintf(stderr, "FTP server: %s\n", qPrintable(site->ftp->errorString()));
        site->serverHost = site->ftp->host();
        site->port = site->ftp->port();
    } else {
        site->ssh = std::make_unique<test::SshServer>(site->path(QStringLiteral("server")));
        if (!site->ssh->start() || !site->ssh->installClientFiles(site->path(QStringLiteral("home"))))
            std::fprintf(stderr, "SSH server: %s\n", qPrintable(site->ssh->errorString()));
        site->serverHost = site->ssh->host();
        site->port = site->ssh->port();
    }
    return *site;
}

// The relay's host is a known host too: the same key under its address.
void trustRelayHost(const Site& site, const QString& relayHost)
{
    const QString knownHosts = site.path(QStringLiteral("home/.ssh/known_hosts"));
    QByteArray text = test::serverprocess::readWhole(knownHosts);
    const QByteArray line = text.split('\n').value(0);
    QByteArray copy = line;
    copy.replace(site.serverHost.toUtf8(), relayHost.toUtf8());
    test::serverprocess::writeWhole(knownHosts, text + copy + '\n');
}

QString folderAddress(Protocol protocol, const Site& site, const QString& host)
{
    const QString port = site.port == 21 || site.port == 22 ? QString() : QLatin1Char(':') + QString::number(site.port);
    if (protocol == Ftp)
        return QStringLiteral("ftp://corvane:bench@") + host + port + QStringLiteral("/backups/");
    return QStringLiteral("sftp://") + test::SshServer::userName() + QLatin1Char('@') + host + port
        + QStringLiteral("/backups/");
}

bool runCurl(const QStringList& arguments)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"), QStringList { QStringLiteral("-sS"), QStringLiteral("--fail") } + arguments);
    if (!curl.waitForFinished(900'000) || curl.exitCode() != 0) {
        std::fprintf(stderr, "curl: %s\n", curl.readAllStandardError().constData());
        return false;
    }
    return true;
}

// curl: upload, then download, as two programs.
double curlSeconds(Protocol protocol, const Site& site, const QString& host, const QString& local)
{
    QString url = folderAddress(protocol, site, host);
    QStringList keys;
    if (protocol == Sftp) {
        url.replace(QStringLiteral("/backups/"), QStringLiteral("/~/backups/"));
        keys = { QStringLiteral("--key"), site.path(QStringLiteral("home/.ssh/id_ed25519")), QStringLiteral("--pubkey"),
            site.path(QStringLiteral("home/.ssh/id_ed25519.pub")) };
    }
    QElapsedTimer timer;
    timer.start();
    const bool done = runCurl(keys + QStringList { QStringLiteral("-T"), local, url + QStringLiteral("curl.bak") })
        && runCurl(keys + QStringList { QStringLiteral("-o"), local + QStringLiteral(".curl"), url + "curl.bak" });
    return done ? static_cast<double>(timer.nsecsElapsed()) / 1e9 : -1;
}

// The program's client: one login, upload (with its checks and rename), download.
double clientSeconds(Protocol protocol, const Site& site, const QString& host, const QString& local)
{
    QElapsedTimer timer;
    timer.start();
    ftpClass client;
    const bool done = client.Internet_Open({}, {}) && client.FtpSession_Open(folderAddress(protocol, site, host))
        && client.UploadFile(local, QStringLiteral("appt.bak"), {})
        && client.DownloadFile(QStringLiteral("appt.bak"), local + QStringLiteral(".back"), {});
    if (!done)
        std::fprintf(stderr, "client: %s\n", qPrintable(client.lastError()));
    client.FtpSession_Close();
    client.Internet_Close();
    return done ? static_cast<double>(timer.nsecsElapsed()) / 1e9 : -1;
}

// Args: protocol, one-way delay in ms, backup size in KiB.
void BM_TransferAgainstCurl(benchmark::State& state)
{
    const auto protocol = static_cast<Protocol>(state.range(0));
    const std::chrono::milliseconds delay(state.range(1));
    const qsizetype size = static_cast<qsizetype>(state.range(2)) * 1024;
    Site& site = siteFor(protocol);
    const QString relayHost = test::serverprocess::randomLoopbackAddress();
    bench::DelayRelay relay(relayHost, site.serverHost, delay);
    if (!relay.relay(site.port)) {
        state.SkipWithError("the relay cannot listen");
        return;
    }
    if (protocol == Sftp)
        trustRelayHost(site, relayHost);
    const QString local = site.path(QStringLiteral("appt.bak"));
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7919) >> 3);
    test::serverprocess::writeWhole(local, bytes);

    double ours = 0;
    double curl = 0;
    for (auto _ : state) {
        const double client = clientSeconds(protocol, site, relayHost, local);
        const double tool = curlSeconds(protocol, site, relayHost, local);
        if (client < 0 || tool < 0) {
            state.SkipWithError("a transfer failed");
            return;
        }
        state.SetIterationTime(client);
        ours += client;
        curl += tool;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["corvane_s"] = ours / runs;
    state.counters["curl_s"] = curl / runs;
    state.counters["ratio"] = ours / curl;
}

// 1.6 MB is a typical backup; 16 MB a large one. 10 ms each way is a
// 20 ms round trip (a server in the same country), 15 ms a 30 ms one.
BENCHMARK(BM_TransferAgainstCurl)
    ->ArgNames({ "sftp", "delay_ms", "KiB" })
    ->Args({ Ftp, 0, 1600 })
    ->Args({ Ftp, 10, 1600 })
    ->Args({ Ftp, 15, 16000 })
    ->Args({ Sftp, 0, 1600 })
    ->Args({ Sftp, 10, 1600 })
    ->Args({ Sftp, 15, 16000 })
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    corvane::test::prepareServerPorts();
    QCoreApplication app(argc, argv);
    if (!corvane::test::serverPortsUsable()) {
        std::fprintf(stderr, "%s\n", qPrintable(corvane::test::serverPortsProblem()));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
