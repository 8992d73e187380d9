#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace corvane::test {

// What every test server (FtpServer, VsftpdServer, SshServer) shares: a
// folder for its files, an address of its own on the loopback network, a
// few tries at starting, the wait until it is ready, and how its process
// ends. A server says only what is its own: what it needs before any try
// (prepare), and for one try its files and command line (command).
class ServerProcess {
public:
    virtual ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts the server; false (with errorString()) when it could not.
    bool start();
    void stop();
    QString errorString() const { return error_; }

    // Where it listens, once started.
    QString host() const { return host_; }
    quint16 port() const { return port_; }

protected:
    // Starting is tried this often, each time on another address.
    static constexpr int StartTries = 10;

    // One try at starting, on the address the base picked.
    struct Command {
        quint16 port = 0;
        QString program;
        QStringList arguments;
        QByteArray input; // written to its standard input once it runs
        // The line it prints on standard output once it listens; empty: it
        // is ready once it accepts a connection on `port`.
        QByteArray readyLine;
        // Its standard input stays open and the end of it stops the server
        // (so it stops too when the test program dies); otherwise it is
        // asked to terminate.
        bool endsWhenInputCloses = false;
        // The exit status by which it says the address is taken: a try that
        // ends with another is not repeated. Unset: every failed try is.
        std::optional<int> addressTakenStatus;
    };

    // `name` stands for the server in error texts ("sshd").
    explicit ServerProcess(QString name);

    // Once before the tries; false (with setError) stops the start.
    virtual bool prepare() { return true; }
    // Writes what the try needs (configuration, certificates) and says how
    // to run the server on `host`; the try number lets a server change its
    // port. Empty when this try cannot be made (the next one is made).
    virtual std::optional<Command> command(const QString& host, int attempt) = 0;

    // The folder of the server's files, made for this object alone.
    QString folder() const { return files_.path(); }
    QString filePath(const QString& name) const { return files_.filePath(name); }
    // Runs a helper program (openssl, ssh-keygen) in that folder; false
    // (with the error set) when it fails.
    bool run(const QString& program, const QStringList& arguments);
    void setError(QString text) { error_ = std::move(text); }

private:
    enum class Try { Started, Failed, Final };
    Try startOnce(const QString& host, int attempt);
    Try waitUntilReady(const Command& command, const QString& host);
    Try ended(const Command& command, const QByteArray& output);

    QString name_;
    QTemporaryDir files_;
    std::unique_ptr<QProcess> process_;
    bool endsWhenInputCloses_ = false;
    QString host_;
    quint16 port_ = 0;
    QString error_;
};

namespace serverprocess {

// 127.x.y.z picked at random (127.0.0.x is left to the system and to other
// programs), so tests running side by side never meet.
QString randomLoopbackAddress();

QByteArray readWhole(const QString& fileName);
bool writeWhole(const QString& fileName, const QByteArray& content);

} // namespace serverprocess

} // namespace corvane::test
