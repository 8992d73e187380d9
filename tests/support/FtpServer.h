#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <optional>

namespace corvane::test {

// A real FTP server (pyftpdlib, tests/support/ftp_server.py) on port 21 of a
// loopback address of its own, 127.x.y.z, picked at random so tests running
// side by side never meet. Serves one folder; stops when the object goes
// (and by itself if the test process dies).
class FtpServer {
public:
    struct Options {
        QString root; // the folder served; must exist
        QString user = QStringLiteral("corvane");
        QString password = QStringLiteral("pa:s%20s#?"); // URL-special on purpose
        bool anonymous = false; // also accept "anonymous"
        QString loginDir; // below root: where a login starts ("" = root)
        std::optional<std::int64_t> dropAfter; // break the link after N bytes of a transfer
        std::optional<std::int64_t> stallAfter; // go silent after N bytes of a transfer
        bool silent = false; // accept, never greet
        bool withProxy = false; // run a CONNECT/SOCKS5 proxy; only it may reach the server
    };

    explicit FtpServer(Options options);
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    // Starts the server; false (with errorString()) when it could not.
    bool start();
    void stop();
    QString errorString() const { return error_; }

    QString host() const { return host_; }
    const Options& options() const { return options_; }
    // "ftp://user:password@host/dir/" in the form the FTP dialog writes;
    // dir without slashes, "" for none.
    QString address(const QString& dir = QString()) const;

    quint16 proxyPort() const { return proxyPort_; }
    // Targets the proxy opened, one "host:port" a line.
    QString proxyLog() const;
    // Every command the server received, PASS masked.
    QString commandLog() const;

    // A loopback address no server listens on (for the unreachable case).
    static QString unusedLoopbackAddress();

private:
    bool startOnce(const QString& host, const QString& sourceHost);

    Options options_;
    std::unique_ptr<QProcess> process_;
    QString host_;
    quint16 proxyPort_ = 0;
    QTemporaryDir logs_;
    QString error_;
};

} // namespace corvane::test
