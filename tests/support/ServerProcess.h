#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <memory>

// What the test servers (FtpServer, SshServer) share: an address of their
// own on the loopback network, a few tries at starting, and how their
// process ends.
namespace corvane::test::serverprocess {

// Starting is tried this often, each time on another address.
constexpr int StartTries = 10;
// How long a starting server may take to say or show it is ready.
constexpr int ReadyWaitMs = 15000;

// 127.x.y.z picked at random (127.0.0.x is left to the system and to other
// programs), so tests running side by side never meet.
QString randomLoopbackAddress();

QByteArray readWhole(const QString& fileName);
bool writeWhole(const QString& fileName, const QByteArray& content);

// Ends a server and forgets it: a server that ends when its input closes is
// told so first, any other is asked to terminate; killed if it lingers.
void stop(std::unique_ptr<QProcess>& process, bool endsWhenInputCloses);

} // namespace corvane::test::serverprocess
