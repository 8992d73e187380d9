#include "app/ProcessArguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

// Every form in which an address with a password can stand on the command
// line: its password is overwritten in the argument memory the process list
// shows, and the program still reads it from the copy.
TEST(ProcessArguments, EveryPasswordInTheArgumentsIsOverwrittenAndKeptInTheCopy)
{
    struct Case {
        std::string argument;
        std::string shown;
    };
    const Case cases[] = {
        { "ftp://ann:secret@127.0.0.1/backups/", "ftp://ann:******@127.0.0.1/backups/" },
        { "--secondary=ftp://ann:secret@127.0.0.1/", "--secondary=ftp://ann:******@127.0.0.1/" },
        { "--secondary=SFTP://ann:p%40ss/x@[::1]:2222/b/", "--secondary=SFTP://ann:********@[::1]:2222/b/" },
        { "/jobs/ftps://ann:pw@host/nightly.sync", "/jobs/ftps://ann:**@host/nightly.sync" },
        { "ftp://a:one@h/ ftp://b:two@h/", "ftp://a:***@h/ ftp://b:***@h/" },
        { "ftp://ann:gr\xC3\xBC\xC3\x9F@h/", "ftp://ann:******@h/" }, // UTF-8: every byte
        { "ftp://ann@127.0.0.1/", "ftp://ann@127.0.0.1/" },
        { "/home/ann/notes:today@work.sync", "/home/ann/notes:today@work.sync" },
        { "--primary=/data/", "--primary=/data/" },
    };
    std::vector<std::string> memory { "corvane-cli" };
    for (const Case& c : cases)
        memory.push_back(c.argument);
    std::vector<char*> argv;
    for (std::string& argument : memory)
        argv.push_back(argument.data());

    const QStringList copy = takeArgumentsHidingPasswords(static_cast<int>(argv.size()), argv.data());

    ASSERT_EQ(copy.size(), static_cast<qsizetype>(argv.size()));
    EXPECT_EQ(copy.at(0), QStringLiteral("corvane-cli"));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(std::string(argv[i + 1]), cases[i].shown);
        EXPECT_EQ(copy.at(static_cast<qsizetype>(i + 1)), QString::fromStdString(cases[i].argument));
    }
}

} // namespace
} // namespace corvane
