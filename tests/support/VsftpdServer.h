#pragma once

#include "support/ServerProcess.h"

#include <QString>

namespace corvane::test {

// vsftpd, the FTP server many hosts run, on port 21 of a loopback address of
// its own (127.x.y.z, picked at random), with its built-in defaults but for
// what a test needs: it serves `root` to anonymous logins (which act as the
// system account "ftp", so a file only root may read is one the login
// cannot read), lets them upload, rename and delete, and with TLS requires
// explicit TLS for the login and every transfer (FTPS) with a certificate
// made for its address. Its defaults include require_ssl_reuse=YES: a data
// connection must resume the control connection's TLS session.
//
// vsftpd starts only as root (it changes root and user for each login);
// unavailableReason() says so where the tests run as another user.
class VsftpdServer : public ServerProcess {
public:
    VsftpdServer(QString root, bool tls);

    // Empty when vsftpd can run here; otherwise why not (a reason to skip).
    static QString unavailableReason();

    // "ftp://host/dir/" or "ftps://host/dir/" (anonymous); dir "" for the root.
    QString address(const QString& dir = QString()) const;
    // TLS: the server's own certificate, to name in SSL_CERT_FILE.
    QString certificateFile() const;
    // Logins the server accepted ("OK LOGIN" in its log).
    int loginCount() const;
    // The server's log: every command and reply, with its verdicts.
    QString log() const;

    // Lets the server's anonymous account ("ftp") write in `folder`.
    static bool letServerWrite(const QString& folder);

private:
    bool prepare() override;
    std::optional<Command> command(const QString& host, int attempt) override;

    QString root_;
    bool tls_;
};

} // namespace corvane::test
