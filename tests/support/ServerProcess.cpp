#include "support/ServerProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvane::test {

using namespace serverprocess;

namespace {

// How long a starting server may take to say or show it is ready.
constexpr int ReadyWaitMs = 15000;
// How often a server that says nothing is asked whether it listens.
constexpr int ListenPollMs = 50;
constexpr int StopWaitMs = 3000;
// How long a helper program (openssl, ssh-keygen) may run.
constexpr int HelperWaitMs = 60000;

bool accepts(const QString& host, quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

} // namespace

ServerProcess::ServerProcess(QString name)
    : name_(std::move(name))
{
}

ServerProcess::~ServerProcess()
{
    stop();
}

bool ServerProcess::start()
{
    stop();
    if (!files_.isValid()) {
        error_ = QStringLiteral("no folder for the server's files");
        return false;
    }
    if (!prepare())
        return false;
    for (int attempt = 0; attempt < StartTries; ++attempt) {
        switch (startOnce(randomLoopbackAddress(), attempt)) {
        case Try::Started:
            return true;
        case Try::Final:
            return false;
        case Try::Failed:
            break;
        }
    }
    return false;
}

ServerProcess::Try ServerProcess::startOnce(const QString& host, int attempt)
{
    const std::optional<Command> command = this->command(host, attempt);
    if (!command)
        return Try::Failed;
    process_ = std::make_unique<QProcess>();
    // A server that says when it is ready says it on standard output.
    process_->setProcessChannelMode(
        command->readyLine.isEmpty() ? QProcess::ForwardedChannels : QProcess::ForwardedErrorChannel);
    endsWhenInputCloses_ = command->endsWhenInputCloses;
    process_->start(command->program, command->arguments);
    if (!process_->waitForStarted(ReadyWaitMs)) {
        error_ = QStringLiteral("cannot run ") + command->program + QStringLiteral(": ") + process_->errorString();
        process_.reset();
        return Try::Final;
    }
    if (!command->input.isEmpty())
        process_->write(command->input);
    const Try result = waitUntilReady(*command, host);
    if (result == Try::Started) {
        host_ = host;
        port_ = command->port;
    } else {
        stop();
    }
    return result;
}

ServerProcess::Try ServerProcess::waitUntilReady(const Command& command, const QString& host)
{
    const bool saysReady = !command.readyLine.isEmpty();
    const QDeadlineTimer deadline(ReadyWaitMs);
    QByteArray output;
    for (;;) {
        if (saysReady ? output.contains(command.readyLine) : accepts(host, command.port))
            return Try::Started;
        if (process_->state() != QProcess::Running)
            return ended(command, output + process_->readAllStandardOutput());
        if (deadline.hasExpired()) {
            error_ = name_ + (saysReady ? QStringLiteral(" did not report ready") : QStringLiteral(" did not listen"));
            return Try::Failed;
        }
        if (!saysReady)
            QThread::msleep(ListenPollMs);
        else if (process_->waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            output += process_->readAllStandardOutput();
    }
}

// A server that ended before it was ready: another address is tried unless
// it said why it ended and the reason was not the address.
ServerProcess::Try ServerProcess::ended(const Command& command, const QByteArray& output)
{
    error_ = name_ + QStringLiteral(" ended: ")
        + (output.isEmpty() ? QStringLiteral("exit status %1").arg(process_->exitCode())
                            : QString::fromUtf8(output).trimmed());
    const bool addressMayBeTaken = !command.addressTakenStatus
        || (process_->exitStatus() == QProcess::NormalExit && process_->exitCode() == *command.addressTakenStatus);
    return addressMayBeTaken ? Try::Failed : Try::Final;
}

void ServerProcess::stop()
{
    if (!process_)
        return;
    if (process_->state() != QProcess::NotRunning) {
        if (endsWhenInputCloses_)
            process_->closeWriteChannel();
        else
            process_->terminate();
        if (!process_->waitForFinished(StopWaitMs)) {
            process_->kill();
            process_->waitForFinished(StopWaitMs);
        }
    }
    process_.reset();
}

bool ServerProcess::run(const QString& program, const QStringList& arguments)
{
    QProcess helper;
    helper.setWorkingDirectory(files_.path());
    helper.setProcessChannelMode(QProcess::MergedChannels);
    helper.start(program, arguments);
    if (!helper.waitForFinished(HelperWaitMs) || helper.exitStatus() != QProcess::NormalExit
        || helper.exitCode() != 0) {
        error_ = program + QStringLiteral(" failed: ") + QString::fromUtf8(helper.readAll());
        if (helper.error() != QProcess::UnknownError)
            error_ += helper.errorString();
        return false;
    }
    return true;
}

namespace serverprocess {

QString randomLoopbackAddress()
{
    auto* random = QRandomGenerator::global();
    return QStringLiteral("127.%1.%2.%3")
        .arg(random->bounded(1, 255))
        .arg(random->bounded(0, 256))
        .arg(random->bounded(1, 255));
}

QByteArray readWhole(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeWhole(const QString& fileName, const QByteArray& content)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace serverprocess

} // namespace corvane::test
