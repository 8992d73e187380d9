#pragma once

#include "support/ServerProcess.h"

#include <QString>

namespace corvane::test {

// A real SFTP server: OpenSSH's sshd with internal-sftp only, on port 22 (or,
// where the machine's own sshd holds it, another port) of a loopback address
// of its own (127.x.y.z, picked at random), with a host
// key made for it. Logins are by key, as the user running the tests; the
// session starts in `root`. Stops when the object goes.
//
// With a test password (acceptPassword) the server also takes a password
// login: it checks the password against a shadow file of the fixture's own,
// laid over /etc/shadow inside the test program's mount namespace only
// (overlayFile), so no account of the machine is touched.
class SshServer : public ServerProcess {
public:
    explicit SshServer(QString root);
    ~SshServer() override;

    // Before start(): also accept this password for the user. False when
    // the program cannot lay a shadow file of its own (no mount namespace).
    bool acceptPassword(const QString& password);
    // Before start(): the SFTP requests the server refuses, as sftp-server's
    // -P takes them ("rename,posix-rename", "remove").
    void refuseRequests(const QString& requests) { refused_ = requests; }

    // Gives home/.ssh a user key the server accepts and a known_hosts entry
    // for the server: its own host key, or (knownKey false) another one.
    // Without the user key (withUserKey false) only the password logs in.
    bool installClientFiles(const QString& home, bool knownKey = true, bool withUserKey = true);
    // "sftp://user@host/dir/", or "sftp://user:password@host/dir/" with a
    // password; dir "" for the login directory.
    QString address(const QString& dir = QString(), const QString& password = QString()) const;
    static QString userName();

private:
    bool prepare() override;
    std::optional<Command> command(const QString& host, int attempt) override;

    QString root_;
    bool passwordLogin_ = false;
    QString refused_;
    bool shadowLaid_ = false;
};

} // namespace corvane::test
