// corvane-cli: synchronises a Primary and a Secondary location without a
// window, for servers and scheduled jobs. See usageText() for the commands.

#include "CliDoc.h"
#include "CliHistory.h"
#include "CliOptions.h"
#include "CliRun.h"
#include "RunJson.h"
#include "RunLog.h"

#include "secondary/RemoteAddress.h"

#include <QCoreApplication>

#include <cstring>
#include <iostream>

namespace {

// Blanks the password of a remote address given on the command line
// ("ftp://user:password@host/") in the process's own argument memory, so
// that other local users no longer read it in the process list. The
// address form without a password (README) is the safe one; this narrows
// the window for the other.
void hidePasswordsFromProcessList(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        // Read as Latin-1, each byte one character: the span's offsets are
        // the argument's byte offsets.
        const std::optional<corvane::PasswordSpan> span = corvane::passwordSpanOf(QString::fromLatin1(argv[i]));
        if (span)
            std::memset(argv[i] + span->start, '*', static_cast<std::size_t>(span->end - span->start));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-cli"));

    using namespace corvane::cli;
    const ParsedCommandLine parsed = parseCommandLine(app.arguments().mid(1));
    hidePasswordsFromProcessList(argc, argv);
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
