#include "support/ServerProcess.h"

#include <QFile>
#include <QRandomGenerator>

namespace corvane::test::serverprocess {

namespace {

constexpr int StopWaitMs = 3000;

} // namespace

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

void stop(std::unique_ptr<QProcess>& process, bool endsWhenInputCloses)
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        if (endsWhenInputCloses)
            process->closeWriteChannel();
        else
            process->terminate();
        if (!process->waitForFinished(StopWaitMs)) {
            process->kill();
            process->waitForFinished(StopWaitMs);
        }
    }
    process.reset();
}

} // namespace corvane::test::serverprocess
