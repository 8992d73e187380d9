// corvane-cli: synchronises a Primary and a Secondary location without a
// window, for servers and scheduled jobs. See usageText() for the commands.

#include "CliOptions.h"
#include "CliRun.h"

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
        char* scheme = std::strstr(argv[i], "://");
        if (!scheme)
            continue;
        char* colon = std::strchr(scheme + 3, ':');
        char* at = colon ? std::strchr(colon + 1, '@') : nullptr;
        if (at)
            std::memset(colon + 1, '*', static_cast<std::size_t>(at - colon - 1));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-cli"));

    const corvane::cli::ParsedCommandLine parsed = corvane::cli::parseCommandLine(app.arguments().mid(1));
    hidePasswordsFromProcessList(argc, argv);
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
