#include "app/LocationText.h"
#include "app/CheckStateText.h"
#include "app/CommandLine.h"
#include "app/Wizard.h"
#include "secondary/RemoteAddress.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(LocationText, AddPathSeparatorAppendsOneSlashAndChangesNothingElse)
{
    const std::pair<QString, QString> cases[] = {
        { QString(), QString() },
        { QStringLiteral("/data"), QStringLiteral("/data/") },
        { QStringLiteral("/data/"), QStringLiteral("/data/") },
        { QStringLiteral("C:\\Data"), QStringLiteral("C:\\Data/") },
        { QStringLiteral(" /Data//x "), QStringLiteral(" /Data//x /") },
        { QStringLiteral("ftp://u:p@host/dir"), QStringLiteral("ftp://u:p@host/dir/") },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(AddPathSeparator(in), out) << in.toStdString();
}

TEST(LocationText, FtpPasswordsAreMaskedSplitAndJoinedWhereTheClientWouldFindThem)
{
    struct Case {
        QString location;
        QString masked;
        QString withoutPassword;
        QString password;
    };
    const Case cases[] = {
        { QStringLiteral("ftp://bob:s3cret@host/dir/"), QStringLiteral("ftp://bob:***@host/dir/"),
            QStringLiteral("ftp://bob:@host/dir/"), QStringLiteral("s3cret") },
        { QStringLiteral("FTP://bob:a:b@c@host/"), QStringLiteral("FTP://bob:***@host/"),
            QStringLiteral("FTP://bob:@c@host/"), QStringLiteral("a:b") },
        { QStringLiteral("ftp://anna:p@ss@host/dir/"), QStringLiteral("ftp://anna:***@host/dir/"),
            QStringLiteral("ftp://anna:@ss@host/dir/"), QStringLiteral("p") },
        { QStringLiteral("ftp://:@host/"), QStringLiteral("ftp://:@host/"), QStringLiteral("ftp://:@host/"),
            QString() },
        { QStringLiteral("ftp://host:21/dir/"), QStringLiteral("ftp://host:21/dir/"),
            QStringLiteral("ftp://host:21/dir/"), QString() },
        { QStringLiteral("ftp://host/dir/"), QStringLiteral("ftp://host/dir/"), QStringLiteral("ftp://host/dir/"),
            QString() },
        { QStringLiteral("/home/bob:x@y/"), QStringLiteral("/home/bob:x@y/"), QStringLiteral("/home/bob:x@y/"),
            QString() },
        // A ":" and an "@" in the folder make no password.
        { QStringLiteral("ftp://127.0.0.1/in:box@home/"), QStringLiteral("ftp://127.0.0.1/in:box@home/"),
            QStringLiteral("ftp://127.0.0.1/in:box@home/"), QString() },
        { QStringLiteral("sftp://bob@host/in:box@home/"), QStringLiteral("sftp://bob@host/in:box@home/"),
            QStringLiteral("sftp://bob@host/in:box@home/"), QString() },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(maskFtpPassword(c.location), c.masked) << c.location.toStdString();
        const SplitAddress split = splitFtpPassword(c.location);
        EXPECT_EQ(split.withoutPassword, c.withoutPassword) << c.location.toStdString();
        EXPECT_EQ(split.password, c.password) << c.location.toStdString();
        EXPECT_EQ(joinFtpPassword(split.withoutPassword, split.password), c.location) << c.location.toStdString();
        // The FTP client finds the same password.
        if (const std::optional<RemoteAddress> address = parseRemoteAddress(c.location)) {
            EXPECT_EQ(address->password.value_or(QString()), c.password) << c.location.toStdString();
        }
    }
}

TEST(CommandLine, NamesTheSyncFileUpToItsFirstSyncAndFindsAutorunAnywhere)
{
    struct Case {
        QString commandLine;
        QString syncFile;
        bool autoRun;
    };
    const Case cases[] = {
        { QString(), QString(), false },
        { QStringLiteral("daily.sync autorun"), QStringLiteral("daily.sync"), true },
        { QStringLiteral("/Jobs/Daily.SYNC AUTORUN"), QStringLiteral("/Jobs/Daily.sync"), true },
        { QStringLiteral("AUTORUN"), QString(), true },
        { QStringLiteral("/Autorun/x.sync"), QStringLiteral("/Autorun/x.sync"), true },
        { QStringLiteral("\"/my jobs/a.sync\""), QStringLiteral("\"/my jobs/a.sync"), false },
        { QStringLiteral("a.sync.d/b.sync"), QStringLiteral("a.sync"), false },
    };
    for (const Case& c : cases) {
        const CommandLine parsed = parseCommandLine(c.commandLine);
        EXPECT_EQ(parsed.syncFile, c.syncFile) << c.commandLine.toStdString();
        EXPECT_EQ(parsed.autoRun, c.autoRun) << c.commandLine.toStdString();
    }
}

TEST(CheckStateText, AcceptsTheThreeStatesAsRoundedNumbersOnly)
{
    const std::pair<QString, std::optional<CheckState>> cases[] = {
        { QStringLiteral("0"), CheckState::Unticked },
        { QStringLiteral("1"), CheckState::Ticked },
        { QStringLiteral("2"), CheckState::Greyed },
        { QStringLiteral(" 1 "), CheckState::Ticked },
        { QStringLiteral("1.4"), CheckState::Ticked },
        { QStringLiteral("0.5"), CheckState::Unticked },
        { QStringLiteral("1.5"), CheckState::Greyed },
        { QStringLiteral("2.5"), CheckState::Greyed },
        { QStringLiteral("3"), std::nullopt },
        { QStringLiteral("-1"), std::nullopt },
        { QString(), std::nullopt },
        { QStringLiteral("yes"), std::nullopt },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(checkStateFromText(text), expected) << text.toStdString();
}

TEST(VersionText, IsTheVersionWithoutLeadingZeros)
{
    EXPECT_EQ(VersionText(), QStringLiteral("2.12.7"));
}

} // namespace
} // namespace corvane
