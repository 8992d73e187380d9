#include "ToolRunner.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace corvane::test {

QString corvaneDbPath()
{
    return QStringLiteral(CORVANE_BINARY_DIR "/tools/corvane-db/corvane-db");
}

ToolRun runCorvaneDb(const QStringList& arguments, const QByteArray& input, const QProcessEnvironment& env,
    const QString& workingDirectory)
{
    QProcess process;
    process.setProcessEnvironment(env);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(corvaneDbPath(), arguments);
    ToolRun run;
    if (!process.waitForStarted()) {
        ADD_FAILURE() << "cannot start " << corvaneDbPath().toStdString();
        return run;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120'000)) {
        ADD_FAILURE() << "corvane-db did not finish";
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace corvane::test
