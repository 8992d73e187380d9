// SFTP cannot rename over a file, so an upload replaces the backup in steps:
// the new copy lands as appt.bak.corvane-upload, the old backup steps aside
// as appt.bak.corvane-old, the new copy takes its name, the old one goes. A
// run killed after any step leaves the server as staged here; the next run
// puts a backup in place before anything else and never takes the backup
// for missing (which would offer to upload over it).
#include "secondary/FtpSecondary.h"
#include "settings/IniSettingsStore.h"

#include "support/IsolatedTest.h"
#include "support/ScriptedUserInterface.h"
#include "support/ServerPorts.h"
#include "support/SshServer.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace corvane::test {
namespace {

const QByteArray OldBackup = "the backup before the run";
const QByteArray NewBackup = "the backup the run synchronised, whole";

struct InterruptedCase {
    const char* name;
    std::vector<std::pair<QString, QByteArray>> left; // what the killed run left on the server
    QByteArray expected; // the backup the next run finds
};

class SftpInterruptedReplaceTest : public IsolatedTest, public ::testing::WithParamInterface<InterruptedCase> {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        CORVANE_SKIP_WITHOUT_SERVER_PORTS();
        useOwnHome();
        serverRoot = makeDir(QStringLiteral("server"));
        backups = makeDir(QStringLiteral("server/backups"));
        ssh = std::make_unique<SshServer>(serverRoot);
        ASSERT_TRUE(ssh->start()) << ssh->errorString().toStdString();
        ASSERT_TRUE(ssh->installClientFiles(homeDir()));
    }

    void put(const QString& name, const QByteArray& content) const
    {
        QFile file(backups + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
    }

    QByteArray read(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QString serverRoot;
    QString backups;
    std::unique_ptr<SshServer> ssh;
};

TEST_P(SftpInterruptedReplaceTest, TheNextRunPutsTheBackupInPlaceWithoutAsking)
{
    for (const auto& [name, content] : GetParam().left)
        put(name, content);
    ScriptedUserInterface ui; // any question or message fails the test
    IniSettingsStore settings(configHome());
    DataSetTable table;
    table.BuildDataSetTable();
    FtpConnection connection;
    const QString temp = makeDir(QStringLiteral("temp")) + QLatin1Char('/');
    const SecondaryContext ctx { makeDir(QStringLiteral("primary")) + QLatin1Char('/'),
        ssh->address(QStringLiteral("backups")), temp, ui, settings, QString(), &connection };

    ASSERT_TRUE(DownloadSecondary(ctx, table.row(1)));
    EXPECT_EQ(read(temp + QStringLiteral("appt.bak")), GetParam().expected);
    EXPECT_EQ(read(backups + QStringLiteral("/appt.bak")), GetParam().expected);
    EXPECT_FALSE(QFile::exists(backups + QStringLiteral("/appt.bak.corvane-old"))
        && !QFile::exists(backups + QStringLiteral("/appt.bak")));

    // and the run's own replace then goes through, leaving only the backup
    QFile copy(temp + QStringLiteral("appt.bak"));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write("after this run");
    copy.close();
    ASSERT_TRUE(UploadSecondary(ctx, table.row(1)));
    EXPECT_EQ(read(backups + QStringLiteral("/appt.bak")), "after this run");
    EXPECT_EQ(QDir(backups).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("appt.bak") });
}

const QString Backup = QStringLiteral("appt.bak");
const QString Upload = QStringLiteral("appt.bak.corvane-upload");
const QString Aside = QStringLiteral("appt.bak.corvane-old");

INSTANTIATE_TEST_SUITE_P(Steps, SftpInterruptedReplaceTest,
    ::testing::Values(
        // killed while the new copy was still arriving: the old backup stands
        InterruptedCase { "DuringTheUpload", { { Backup, OldBackup }, { Upload, NewBackup.left(9) } }, OldBackup },
        // killed after the old backup stepped aside: the whole new copy takes its place
        InterruptedCase { "AfterSteppingAside", { { Aside, OldBackup }, { Upload, NewBackup } }, NewBackup },
        // killed before the set-aside backup was removed: the new one stands
        InterruptedCase { "BeforeRemovingTheOldOne", { { Backup, NewBackup }, { Aside, OldBackup } }, NewBackup },
        // the new copy could not take the name and the old one was not yet back: it comes back
        InterruptedCase { "WhilePuttingTheOldOneBack", { { Aside, OldBackup } }, OldBackup }),
    [](const ::testing::TestParamInfo<InterruptedCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvane::test
