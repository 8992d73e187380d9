// corvane-cli: synchronises a Primary and a Secondary location without a
// window, for servers and scheduled jobs. See usageText() for the commands.

#include "CliDoc.h"
#include "CliHistory.h"
#include "CliOptions.h"
#include "CliRun.h"
#include "RunJson.h"
#include "RunLog.h"

#include "app/ProcessArguments.h"

#include <QCoreApplication>

#include <iostream>

int main(int argc, char** argv)
{
    // Before anything else: from here on no other local user reads a
    // password given on the command line in the process list. Giving none
    // there (README) is still the safe form.
    const QStringList arguments = corvane::takeArgumentsHidingPasswords(argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-cli"));

    using namespace corvane::cli;
    const ParsedCommandLine parsed = parseCommandLine(arguments.mid(1));
    switch (parsed.request) {
    case CliRequest::Help:
        std::cout << helpText(parsed.command).toStdString();
        return ExitSuccess;
    case CliRequest::Version:
        std::cout << corvane::versionLine(cliDoc());
        return ExitSuccess;
    case CliRequest::BadUsage:
        std::cerr << "corvane-cli: " << parsed.error.toStdString() << "\n\n"
                  << usageText().toStdString() << "Try 'corvane-cli --help' for more information.\n";
        return ExitUsage;
    case CliRequest::History:
    case CliRequest::Show:
    case CliRequest::Undo:
        return runJournalCommand(parsed);
    case CliRequest::Run:
        break;
    }
    const RunReport report = runJob(*parsed.options);
    if (parsed.options->json)
        std::cout << runJson(report).toStdString() << std::flush;
    QString error;
    if (!appendRunLog(report, error))
        std::cerr << "corvane-cli: " << error.toStdString() << std::endl;
    return report.exitCode;
}
