// corvane-cli: synchronises a Primary and a Secondary location without a
// window, for servers and scheduled jobs. See usageText() for the commands.

#include "CliHistory.h"
#include "CliOptions.h"
#include "CliRun.h"

#include <QCoreApplication>

#include <iostream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-cli"));

    if (const std::optional<int> code = corvane::cli::runHistoryCommand(app.arguments().mid(1)))
        return *code;
    const corvane::cli::ParsedCommandLine parsed = corvane::cli::parseCommandLine(app.arguments().mid(1));
    if (!parsed.options) {
        if (parsed.error.isEmpty()) {
            std::cout << corvane::cli::usageText().toStdString();
            return corvane::cli::ExitSuccess;
        }
        std::cerr << "corvane-cli: " << parsed.error.toStdString() << "\n\n" << corvane::cli::usageText().toStdString();
        return corvane::cli::ExitUsage;
    }
    return corvane::cli::runJob(*parsed.options);
}
