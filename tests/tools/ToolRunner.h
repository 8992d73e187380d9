#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace corvane::test {

// One run of the built corvane-db program.
struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs corvane-db with arguments, feeding input on standard input, in env
// (the test's own environment by default) and in workingDirectory (the
// test's own when empty) and waits for it to end.
ToolRun runCorvaneDb(const QStringList& arguments, const QByteArray& input = {},
    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(), const QString& workingDirectory = {});

QString corvaneDbPath();

} // namespace corvane::test
