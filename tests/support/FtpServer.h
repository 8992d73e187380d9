#pragma once

#include "support/ServerProcess.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace corvane::test {

// A real FTP server (pyftpdlib, tests/support/ftp_server.py) on port 21 of a
// loopback address of its own, 127.x.y.z, picked at random so tests running
// side by side never meet. Serves one folder; stops when the object goes
// (and by itself if the test process dies).
class FtpServer : public ServerProcess {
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
        bool silentAfterLogin = false; // greet, accept the login, then never answer
        int maxPerIp = 0; // connections one client may hold at once; 0: any number
        int idleTimeout = 0; // seconds a control connection may idle before the server drops it; 0: 300
        QString noReadIn; // a folder below root whose files the user may list and size but not retrieve
        QString noWriteIn; // a folder below root where the user may list and retrieve but not store
        bool storeOnly = false; // the user may list, read and store, but not rename or delete
        // FTPS: explicit TLS required, with a certificate made for the
        // server's address, signed by a test authority (caFile()) or by itself
        enum class Tls { None, SignedByTestCa, SelfSigned } tls = Tls::None;
        bool withProxy = false; // run a CONNECT/SOCKS5 proxy; only it may reach the server
    };

    explicit FtpServer(Options options);

    const Options& options() const { return options_; }
    // "ftp://user:password@host/dir/" in the form the FTP dialog writes;
    // dir without slashes, "" for none.
    QString address(const QString& dir = QString()) const;

    // FTPS: the test authority's certificate (PEM), for SSL_CERT_FILE.
    QString caFile() const;
    // FTPS: "sha256//" and the base64 SHA-256 digest of the server's public key.
    QString publicKeyDigest() const;

    quint16 proxyPort() const;
    // Targets the proxy opened, one "host:port" a line.
    QString proxyLog() const;
    // Every command the server received, PASS masked.
    QString commandLog() const;
    // How many logins (USER commands) the server has seen.
    int loginCount() const;

    // A loopback address no server listens on (for the unreachable case).
    static QString unusedLoopbackAddress();

private:
    std::optional<Command> command(const QString& host, int attempt) override;
    bool makeCertificates(const QString& host);

    Options options_;
};

} // namespace corvane::test
