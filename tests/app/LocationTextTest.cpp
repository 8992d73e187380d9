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

TEST(CommandLine, ReadsOneSyncFileAndAutorunAsWordsOfTheirOwn)
{
    struct Case {
        QStringList words;
        QString syncFile;
        bool autoRun;
        QStringList strayWords;
    };
    const Case cases[] = {
        { {}, QString(), false, {} },
        { { QStringLiteral("daily.sync"), QStringLiteral("autorun") }, QStringLiteral("daily.sync"), true, {} },
        { { QStringLiteral("/Jobs/Daily.SYNC"), QStringLiteral("AUTORUN") }, QStringLiteral("/Jobs/Daily.sync"), true,
            {} },
        { { QStringLiteral("AUTORUN") }, QString(), true, {} },
        { { QStringLiteral("AutoRun"), QStringLiteral("x.sync") }, QStringLiteral("x.sync"), true, {} },
        // The letters inside a folder's or a file's name start nothing.
        { { QStringLiteral("/Autorun/x.sync") }, QStringLiteral("/Autorun/x.sync"), false, {} },
        { { QStringLiteral("/jobs/autorun.sync") }, QStringLiteral("/jobs/autorun.sync"), false, {} },
        { { QStringLiteral("/jobs/AUTORUN.sync") }, QStringLiteral("/jobs/AUTORUN.sync"), false, {} },
        // A path with blanks, passed as one word as a desktop or a quoting shell does.
        { { QStringLiteral("/home/ann/My autorun jobs/demo.sync") },
            QStringLiteral("/home/ann/My autorun jobs/demo.sync"), false, {} },
        // The same path typed without quotes comes apart: not understood, nothing runs.
        { { QStringLiteral("/home/ann/My"), QStringLiteral("autorun"), QStringLiteral("jobs/demo.sync") },
            QStringLiteral("jobs/demo.sync"), false, { QStringLiteral("/home/ann/My") } },
        { { QStringLiteral("autorun-nightly") }, QString(), false, { QStringLiteral("autorun-nightly") } },
        // Quote characters that reached the program are part of the word.
        { { QStringLiteral("\"/my jobs/a.sync\""), QStringLiteral("AUTORUN") }, QString(), false,
            { QStringLiteral("\"/my jobs/a.sync\"") } },
        { { QStringLiteral("a.sync"), QStringLiteral("b.sync"), QStringLiteral("AUTORUN") }, QStringLiteral("a.sync"),
            false, { QStringLiteral("b.sync") } },
        { { QStringLiteral("a.sync.d/b.sync") }, QStringLiteral("a.sync.d/b.sync"), false, {} },
        { { QString(), QStringLiteral("a.sync") }, QStringLiteral("a.sync"), false, {} },
    };
    for (const Case& c : cases) {
        const CommandLine parsed = parseCommandLine(c.words);
        const std::string shown = c.words.join(QStringLiteral("|")).toStdString();
        EXPECT_EQ(parsed.syncFile, c.syncFile) << shown;
        EXPECT_EQ(parsed.autoRun(), c.autoRun) << shown;
        EXPECT_EQ(parsed.strayWords, c.strayWords) << shown;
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
