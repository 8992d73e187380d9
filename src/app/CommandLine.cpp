#include "app/CommandLine.h"

namespace corvane {

CommandLine parseCommandLine(const QString& commandLine)
{
    CommandLine parsed;
    const qsizetype dot = commandLine.indexOf(QStringLiteral(".sync"), 0, Qt::CaseInsensitive);
    if (dot >= 0)
        parsed.syncFile = commandLine.left(dot + 1) + QStringLiteral("sync");
    parsed.autoRun = commandLine.contains(QStringLiteral("AUTORUN"), Qt::CaseInsensitive);
    return parsed;
}

} // namespace corvane
